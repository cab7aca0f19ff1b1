// Runs the web server alone on the event loop, for benchmarks: the window's controls are plain
// widgets that nobody shows, and an optional broadcast tick writes a fresh picture at a fixed
// interval the way the frame pipeline does (encode a 640 x 480 frame, replace the newest
// picture), so that serving can be measured while the broadcast runs.
//
//     ov_server_host --root <web root> --port <port> [--tick-ms <ms>]
//
// It listens on 127.0.0.1 only and runs until it is terminated.

#include "broadcast/Actions.h"
#include "broadcast/AppState.h"
#include "shell/CaptureActions.h"
#include "server/PageTemplates.h"
#include "server/WebRootPages.h"
#include "server/WebServer.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

// The picture size is also the frame size the server is told about through the views' size
// callback, and 85 is the JPEG quality of each written picture.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kPictureQuality = 85;

// Nothing to steer: the benchmark sends no remote-control commands.
class NoBroadcast : public ov::BroadcastActions {
public:
    void StartBroadcast() override {}
    void StopBroadcast() override {}
    void PauseBroadcast() override {}
    void UseLowQuality() override {}
    void UseHighQuality() override {}
    void SetRateSlider(int) override {}
};

// Messages the server would show in a window go to stderr as "title: text", so they stay visible
// while no window is shown.
class ConsoleMessages : public ov::MessageSink {
public:
    void ShowMsgWindow(const QString& title, const QString& text) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
};

// A moving test pattern, encoded as the frame pipeline would, written over the newest picture.
class PictureWriter {
public:
    explicit PictureWriter(QString path) : path_(std::move(path)) {}

    // Draws eight vertical bands whose hue moves 7 degrees per tick and a 40 x 40 white square
    // that moves 11 pixels per tick and wraps at the width. For example, band 3 has hue 135 at
    // tick 0 and (135 + 70) % 360 = 205 at tick 10. Returns false when encoding or writing fails.
    bool WriteNext() {
        QImage frame(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        QPainter painter(&frame);
        for (int band = 0; band < 8; ++band)
            painter.fillRect(band * kPictureWidth / 8, 0, kPictureWidth / 8, kPictureHeight,
                             QColor::fromHsv((band * 45 + tick_ * 7) % 360, 200, 220));
        painter.fillRect((tick_ * 11) % kPictureWidth, kPictureHeight / 3, 40, 40, Qt::white);
        painter.end();
        // The tick advances before encoding, so the pattern moves on even when this write fails.
        ++tick_;

        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(kPictureQuality);
        if (!writer.write(frame))
            return false;
        // QSaveFile writes to a temporary file and replaces the path only on commit, so a request
        // served meanwhile reads the previous whole picture, not a partial one.
        QSaveFile file(path_);
        return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() && file.commit();
    }

private:
    QString path_;
    int tick_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption(
        {QStringLiteral("root"), QStringLiteral("Web root folder."), QStringLiteral("folder")});
    options.addOption(
        {QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port")});
    options.addOption({QStringLiteral("tick-ms"),
                       QStringLiteral("Write a new picture this often (0: never)."),
                       QStringLiteral("ms"), QStringLiteral("0")});
    options.process(app);
    const QString root = QDir(options.value(QStringLiteral("root"))).absolutePath();
    // showHelp exits the process with status 2 when either required option is absent.
    if (!options.isSet(QStringLiteral("root")) || !options.isSet(QStringLiteral("port")))
        options.showHelp(2);

    ov::AppState state;
    state.WCImageBaseName = QStringLiteral("DedAzaZerImage");
    state.BroadcastInterval = 1000;
    state.AppletFrames = ov::BuildAppletFrames(state.WCImageBaseName, true);
    state.HTMLCopyright = ov::BuildHTMLCopyright(QStringLiteral("http://localhost/"));
    state.HTTPWebCamList = ov::WebCamListHtml({QStringLiteral("Test pattern")});
    // Any page that could not be installed is listed by name, space-separated, and the host exits
    // with status 1.
    if (const QStringList failed = ov::InstallWebRootPages(root); !failed.isEmpty()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(failed.join(u' ')));
        return 1;
    }

    // The window is never shown; it only owns the controls the server reads and writes, which are
    // deleted with it.
    QWidget window;
    auto* port = new QLineEdit(options.value(QStringLiteral("port")), &window);
    auto* timeLapse = new QLineEdit(QStringLiteral("1"), &window);
    ov::ServerControls controls{
        port,
        new QLineEdit(&window),
        new QLineEdit(&window),
        new QLineEdit(&window),
        new QLineEdit(&window),
        timeLapse,
        new QCheckBox(&window),
        new QComboBox(&window),
        new QTextEdit(&window),
        new QLabel(&window),
        new QPushButton(&window),
        new QPushButton(&window),
    };
    // The status timer gets its interval but is not started here, while the viewers timer runs
    // every 3 seconds; the server receives both.
    QTimer status;
    status.setInterval(1000);
    QTimer viewers;
    viewers.setInterval(3000);
    viewers.start();

    NoBroadcast actions;
    ConsoleMessages messages;
    const ov::WebServer::Views views{
        state, messages, actions, controls, [] { return QSize(kPictureWidth, kPictureHeight); },
        root,  &status,  &viewers};
    ov::WebServer server(views);
    // This restricts the server to the loopback address.
    server.SetListenAddress(QHostAddress::LocalHost);

    // The first picture is written before the server starts, so the very first request finds one.
    PictureWriter pictures(QDir(root).filePath(state.WCImageBaseName + QStringLiteral("1.jpg")));
    if (!pictures.WriteNext())
        return 1;
    QTimer tick;
    // toInt yields 0 for a value that is not a number, so such a value, like 0 or a negative one,
    // leaves the tick stopped.
    const int tick_ms = options.value(QStringLiteral("tick-ms")).toInt();
    QObject::connect(&tick, &QTimer::timeout, [&] { pictures.WriteNext(); });
    if (tick_ms > 0)
        tick.start(tick_ms);

    server.StartServer();
    // Whether the server started is read back from the shared state rather than from a return
    // value.
    if (!state.ServerRunning)
        return 1;
    // The address shown is the text the server put into its URL field; flushing lets a script
    // reading the pipe see it at once.
    std::printf("listening on %s\n", qPrintable(controls.txtServerURL->text()));
    std::fflush(stdout);
    return app.exec();
}
