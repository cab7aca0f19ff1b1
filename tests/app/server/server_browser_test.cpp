// A real browser against the server: Debian's Chromium, headless, loads the viewer page and
// shows the live picture, which the page reloads by itself; with a viewer password set it first
// shows the log-in page, and the browser keeps its log-in across a reload; a page of another
// site (another port of this host) cannot drive the remote control through a logged-in
// administrator's browser.

#include "EventLoop.h"
#include "ServerHarness.h"
#include "TestFiles.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using ovtest::WaitUntil;

constexpr int kChromiumLimit_ms = 60000;

bool WritePicture(const QString& path, Qt::GlobalColor colour) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, "JPG", 90);
}

struct Colours {
    int red = 0;
    int blue = 0;
};

// Pixels of the screenshot that are clearly the red or the blue picture.
Colours CountColours(const QString& screenshot) {
    const QImage image(screenshot);
    Colours count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++count.red;
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                ++count.blue;
        }
    }
    return count;
}

class ServerBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        chromium = QStandardPaths::findExecutable("chromium");
        ASSERT_FALSE(chromium.isEmpty()) << "chromium is installed by scripts/setup.sh";
        h.host.values.broadcastInterval_ms = 300;
        ASSERT_TRUE(WritePicture(h.WebRootFile("DedAzaZerImage1.jpg"), Qt::red));
        ASSERT_TRUE(h.Start());
    }

    // Chromium with the profile `profile` (fresh on first use, its cookies kept from one run to
    // the next), no network of its own, a fixed window and a virtual time budget long enough
    // for the page's script to reload the picture several times.
    QStringList Arguments(const QString& profile, const QStringList& output) {
        return QStringList{"--headless",
                           "--no-sandbox",
                           "--disable-gpu",
                           "--disable-quic",
                           "--no-first-run",
                           "--disable-background-networking",
                           "--disable-component-update",
                           "--disable-sync",
                           "--hide-scrollbars",
                           "--user-data-dir=" + h.dir.filePath("profile-" + profile),
                           "--window-size=800,600",
                           "--virtual-time-budget=1500"} +
               output;
    }

    QString Screenshot(const QString& name, const QString& url,
                       const std::function<void()>& whileRunning = {},
                       const QString& profile = {}) {
        const QString file = h.dir.filePath(name + ".png");
        QProcess browser;
        browser.start(chromium,
                      Arguments(profile.isEmpty() ? name : profile, {"--screenshot=" + file, url}));
        const bool ended = WaitUntil(
            [&] {
                if (whileRunning)
                    whileRunning();
                return browser.state() == QProcess::NotRunning;
            },
            kChromiumLimit_ms);
        EXPECT_TRUE(ended) << name.toStdString();
        if (!ended)
            browser.kill();
        browser.waitForFinished();
        return file;
    }

    QByteArray Dom(const QString& name, const QString& url, const QString& profile = {}) {
        const ovtest::ProcessResult result = ovtest::RunProcess(
            chromium, Arguments(profile.isEmpty() ? name : profile, {"--dump-dom", url}),
            kChromiumLimit_ms);
        EXPECT_TRUE(result.finished) << name.toStdString();
        return result.out;
    }

    ovtest::ServerHarness h;
    QString chromium;
};

TEST_F(ServerBrowserTest, TheViewerPageShowsTheLivePicture) {
    const Colours first = CountColours(Screenshot("first", h.Url("index.htm")));
    EXPECT_GT(first.red, 20000);
    EXPECT_EQ(first.blue, 0);

    // Forget the first visit, so that the next one's first picture request can be told, and
    // replace the picture as soon as the page has fetched it: the page reloads it by itself.
    h.now = h.now.addSecs(60);
    h.server->TimeOutWebCamViewers();
    ASSERT_EQ(h.server->ViewersCurrent(), 0);
    bool replaced = false;
    const Colours second = CountColours(Screenshot("second", h.Url("index.htm"), [&] {
        if (!replaced && h.server->ViewersCurrent() > 0)
            replaced = WritePicture(h.WebRootFile("DedAzaZerImage1.jpg"), Qt::blue);
    }));
    EXPECT_TRUE(replaced);
    EXPECT_GT(second.blue, 20000);
    EXPECT_EQ(second.red, 0);
}

TEST_F(ServerBrowserTest, AViewerPasswordAsksFirstThenShowsThePicture) {
    h.host.values.passwords.view = "Open Sesame";

    const QByteArray logIn = Dom("login", h.Url(""));
    EXPECT_TRUE(logIn.contains("This WebCam asks for a password")) << logIn.left(500).data();
    EXPECT_TRUE(logIn.contains("name=\"VP\""));
    EXPECT_FALSE(logIn.contains("id=\"live\""));
    EXPECT_EQ(h.server->ViewersTotal(), 0);

    // The form posted as a browser posts it; the answer's cookie then opens the pictures.
    const QString form = h.dir.filePath("post.html");
    ASSERT_TRUE(
        ovtest::WriteAll(form, "<!DOCTYPE html><html><body><form method=\"post\" action=\"" +
                                    h.Url("index.htm").toUtf8() +
                                    "\"><input name=\"VP\" value=\"open sesame\"></form>"
                                    "<script>document.forms[0].submit();</script></body></html>"));
    const Colours watched = CountColours(Screenshot("watch", "file://" + form));
    EXPECT_GT(watched.red, 20000);
    EXPECT_GE(h.server->ViewersTotal(), 1);

    // Reloaded later in the same browser: its cookie (a token) still opens the picture.
    const Colours reloaded =
        CountColours(Screenshot("reload", h.Url("index.htm"), {}, QStringLiteral("watch")));
    EXPECT_GT(reloaded.red, 20000);
}

// Serves one page, whatever is asked, on a port of its own: another site as browsers see it.
class OtherSite {
public:
    explicit OtherSite(const QByteArray& page) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this, page] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, page] {
                    socket->readAll();
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(page.size()) + "\r\n\r\n" + page);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

QByteArray AutoPost(const QString& action, const QByteArray& fields) {
    QByteArray inputs;
    for (const QByteArray& pair : fields.split('&')) {
        const QList<QByteArray> nameValue = pair.split('=');
        inputs +=
            "<input name=\"" + nameValue.value(0) + "\" value=\"" + nameValue.value(1) + "\">";
    }
    return "<!DOCTYPE html><html><body><form method=\"post\" action=\"" + action.toUtf8() + "\">" +
           inputs + "</form><script>document.forms[0].submit();</script></body></html>";
}

TEST_F(ServerBrowserTest, AnotherSitesPageCannotDriveTheRemoteControl) {
    h.host.values.passwords.admin = "Boss";
    h.host.values.caption = "Ours";

    // The administrator logs in.
    const QString logIn = h.dir.filePath("admin.html");
    ASSERT_TRUE(ovtest::WriteAll(logIn, AutoPost(h.Url("AdminDedAzaZer.htm"), "AP=boss")));
    const QByteArray admin = Dom("admin", "file://" + logIn);
    ASSERT_TRUE(admin.contains("name=\"VP1\"")) << admin.left(500).data();

    // A page on another port of this host posts a caption to the administration page in the
    // same browser: the browser sends the administrator's cookie along, and the page is
    // answered, but the caption stays.
    OtherSite other(AutoPost(h.Url("AdminDedAzaZer.htm"), "VidCap=Owned&VidCapChange=1"));
    const QByteArray answered = Dom("other", other.Url(), QStringLiteral("admin"));
    EXPECT_TRUE(answered.contains("name=\"VP1\"")) << answered.left(500).data();
    EXPECT_EQ(h.host.values.caption, "Ours");
    EXPECT_GE(h.server->State().crossSiteCommandsRefused, 1);
}

} // namespace
