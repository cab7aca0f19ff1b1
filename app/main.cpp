// Ov-WebCam: one window that owns the whole program.

#include "BrowserChatter.h"
#include "MainWindow.h"
#include "QuitOnSignal.h"
#include "capture/Libv4l2DeviceIo.h"
#include "server/WebServer.h"
#include "shell/ProgramFolder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QHostAddress>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Exit code for a command line the program does not understand.
constexpr int kUsageError = 2;

bool Headless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return true;
    // No display to open a window on: the same as --headless.
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The imaging library beside the executable (a build tree, a portable copy); installed, it is in
// the program's private library folder, which the executable's run path names.
QString ImagingLibrary() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libOvAPI.so");
    return QFile::exists(beside) ? beside : QStringLiteral("libOvAPI.so");
}

} // namespace

int main(int argc, char** argv) {
    // The community pages are shown by an embedded Chromium: its GL contexts are shared from the
    // start, and its sandbox cannot run as root (a service or a container), so it is off there.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // Headless: no window on any display (the idle stop is then off). Chosen before the
    // application exists, since it picks the platform.
    if (Headless(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ovshell::SilenceBrowserChatter();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(OV_WEBCAM_VERSION));

    // Qt's own options (-platform, -style...) are taken out of the arguments by QApplication.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Broadcasts a webcam's pictures through its own web server."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption homeOption(
        QStringLiteral("home"),
        QStringLiteral("The folder for the settings and the web root (as OV_WEBCAM_HOME)."),
        QStringLiteral("DIR"));
    const QCommandLineOption headlessOption(
        QStringLiteral("headless"),
        QStringLiteral("Run without a window (chosen by itself when there is no display)."));
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("The address the web server listens on (every IPv4 address unless "
                       "given). 127.0.0.1 puts it behind a proxy on this machine, which names "
                       "each client in X-Forwarded-For."),
        QStringLiteral("ADDRESS"));
    parser.addOption(homeOption);
    parser.addOption(headlessOption);
    parser.addOption(listenOption);
    const auto usageError = [&parser](const QString& error) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(error), qPrintable(parser.helpText()));
        return kUsageError;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument: ") +
                          parser.positionalArguments().constFirst());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(); // exits 0
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion(); // exits 0
    const QHostAddress listenAddress(parser.value(listenOption));
    if (parser.isSet(listenOption) && listenAddress.isNull())
        return usageError(QStringLiteral("Not an address to listen on: ") +
                          parser.value(listenOption));

    // Closing the window runs the shutdown sequence; the program ends with it.
    app.setQuitOnLastWindowClosed(true);

    const QString home = parser.isSet(homeOption) ? parser.value(homeOption)
                                                  : qEnvironmentVariable("OV_WEBCAM_HOME");
    ovshell::MainWindow form(ov::ProgramFolder(home, QCoreApplication::applicationDirPath()),
                             ImagingLibrary(), std::make_unique<ov::Libv4l2DeviceIo>());
    if (parser.isSet(listenOption))
        form.server().SetListenAddress(listenAddress);
    // SIGTERM and SIGINT close the window like the quit button, so settings are always saved.
    ovshell::QuitOnSignal quit(&form);
    form.show();
    return app.exec();
}
