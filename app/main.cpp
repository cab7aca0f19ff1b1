// Ov-WebCam: one window that owns the whole program.

#include "MainWindow.h"
#include "QuitOnSignal.h"
#include "capture/Libv4l2DeviceIo.h"
#include "shell/ProgramFolder.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    // The community pages are shown by an embedded Chromium: its GL contexts are shared from the
    // start, and its sandbox cannot run as root (a service or a container), so it is off there.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // --headless: no window on any display, as when there is none (the idle stop is then off).
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Closing the window runs the shutdown sequence; the program ends with it.
    app.setQuitOnLastWindowClosed(true);

    ovshell::MainWindow form(ov::ProgramFolder(),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/libOvAPI.so"),
                        std::make_unique<ov::Libv4l2DeviceIo>());
    // SIGTERM and SIGINT close the window like the quit button, so settings are always saved.
    ovshell::QuitOnSignal quit(&form);
    form.show();
    return app.exec();
}
