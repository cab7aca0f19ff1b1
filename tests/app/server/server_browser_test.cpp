// A real browser against the server: Debian's Chromium, headless, loads the viewer page and
// shows the live picture, which the page reloads by itself; with a viewer password set it first
// shows the log-in page, and the browser keeps its log-in across a reload; a page of another
// site (another port of this host) cannot drive the remote control through a logged-in
// administrator's browser. Driven over its DevTools pipes, it shows how the viewer page behaves
// over time (the newest picture large, the time-lapse strip, the live line, a picture written
// slowly) on a phone and a wide screen, and what the administration page says after a change.

#include "DevToolsBrowser.h"
#include "EventLoop.h"
#include "ServerHarness.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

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

    // Chromium with the profile `profile`, an 800 x 600 window and a virtual time budget long
    // enough for the page's script to reload the picture several times.
    QStringList Arguments(const QString& profile, const QStringList& output) {
        return ovtest::HeadlessChromiumArguments(h.dir.filePath("profile-" + profile), 800, 600) +
               QStringList{"--virtual-time-budget=1500"} + output;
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

// A picture of one colour with noise in it, as JPEG: most of its bytes are picture data, so
// that its first half is the upper half of the picture.
QByteArray NoisyPicture(Qt::GlobalColor colour) {
    QImage picture(640, 480, QImage::Format_RGB32);
    const QColor base(colour);
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const auto vary = [&](int c) {
                return c > 128 ? 215 + noise.bounded(40) : noise.bounded(40);
            };
            picture.setPixel(x, y, qRgb(vary(base.red()), vary(base.green()), vary(base.blue())));
        }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 90);
    return jpeg;
}

// Which colour a shot shows: the one that nine in ten of its pixels are clearly of, or none.
QString ColourOf(const QImage& shot) {
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 160 && c.green() < 90 && c.blue() < 90;
            green += c.green() > 160 && c.red() < 90 && c.blue() < 90;
            blue += c.blue() > 160 && c.red() < 90 && c.green() < 90;
        }
    const int enough = shot.width() * shot.height() * 9 / 10;
    if (enough == 0)
        return QStringLiteral("nothing");
    return red > enough     ? QStringLiteral("red")
           : green > enough ? QStringLiteral("green")
           : blue > enough  ? QStringLiteral("blue")
                            : QStringLiteral("mixed");
}

constexpr int kPageLimit_ms = 20000;

class ViewerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.host.values.broadcastInterval_ms = 300;
        h.host.values.timeLapseFrames = QStringLiteral("3");
        ASSERT_TRUE(Write(1, Qt::red));
        ASSERT_TRUE(Write(2, Qt::green));
        ASSERT_TRUE(Write(3, Qt::blue));
        ASSERT_TRUE(h.Start());
    }

    bool Write(int picture, Qt::GlobalColor colour) {
        return ovtest::WriteAll(Picture(picture), NoisyPicture(colour));
    }
    QString Picture(int n) const {
        return h.WebRootFile(QStringLiteral("DedAzaZerImage%1.jpg").arg(n));
    }

    std::unique_ptr<ovtest::DevToolsBrowser> Browse(int width, int height) {
        auto browser = std::make_unique<ovtest::DevToolsBrowser>(
            h.dir.filePath(QStringLiteral("profile-%1").arg(width)), width, height);
        EXPECT_TRUE(browser->Started());
        return browser;
    }

    static QRect Box(ovtest::DevToolsBrowser& b, const QString& selector) {
        const QJsonArray r =
            b.Evaluate("(function(){var r=document.querySelector('" + selector +
                       "').getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")
                .toArray();
        const auto at = [&r](int i) { return qRound(r[i].toDouble()); };
        return QRect(at(0), at(1), at(2), at(3));
    }
    static QString Text(ovtest::DevToolsBrowser& b, const QString& expression) {
        return b.Evaluate(expression).toString();
    }
    // The colour the large picture shows, a little inside its edges.
    static QString LargeShows(ovtest::DevToolsBrowser& b) {
        return ColourOf(b.Screenshot(Box(b, "#large").adjusted(4, 4, -4, -4)));
    }
    static bool WaitForText(ovtest::DevToolsBrowser& b, const QString& expression,
                            const QString& start) {
        return ovtest::WaitUntil([&] { return Text(b, expression).startsWith(start); },
                                 kPageLimit_ms);
    }

    ovtest::ServerHarness h;
};

const QString kStatus = QStringLiteral("document.getElementById('status').textContent");

TEST_F(ViewerPageTest, TheNewestPictureLargeTheStripBesideAndALiveLine) {
    auto browser = Browse(1280, 900);
    ovtest::DevToolsBrowser& b = *browser;
    ASSERT_TRUE(b.Open(h.Url("index.htm")));

    // The strip holds the three time-lapse pictures, newest first, every one loaded.
    ASSERT_TRUE(ovtest::WaitUntil(
        [&] {
            return b.Evaluate("Array.prototype.every.call(document.querySelectorAll('#strip img'),"
                              "function(i){return i.complete&&i.naturalWidth>0;})&&"
                              "document.querySelectorAll('#strip img').length")
                       .toInt() == 3;
        },
        kPageLimit_ms));
    EXPECT_EQ(b.Evaluate("Array.prototype.map.call(document.querySelectorAll('#strip img'),"
                         "function(i){return i.alt;})"),
              QJsonArray({"Picture 1 of 3, the newest", "Picture 2 of 3", "Picture 3 of 3"}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(ColourOf(b.Screenshot(Box(b, QStringLiteral("#strip li:nth-child(%1) img").arg(n))
                                            .adjusted(3, 3, -3, -3))),
                  QStringList({"red", "green", "blue"})[n - 1]);
    EXPECT_EQ(LargeShows(b), "red");
    const QRect large = Box(b, "#large");
    const QRect strip = Box(b, "#strip");
    EXPECT_GE(strip.left(), large.right()) << "beside the picture on a wide screen";
    EXPECT_GT(large.width(), 2 * strip.width());
    EXPECT_EQ(Text(b, "document.getElementById('rate').textContent"),
              "A new picture every 0.3 seconds.");
    EXPECT_TRUE(WaitForText(b, kStatus, "Live: new picture at ")) << Text(b, kStatus).toStdString();

    // A new picture is shown as soon as it is written.
    ASSERT_TRUE(Write(1, Qt::blue));
    EXPECT_TRUE(ovtest::WaitUntil([&] { return LargeShows(b) == "blue"; }, kPageLimit_ms));

    // Pictures stop changing: the line says since when.
    EXPECT_TRUE(WaitForText(b, kStatus, "No new picture since "));
    EXPECT_TRUE(QRegularExpression("^No new picture since \\d\\d:\\d\\d:\\d\\d$")
                    .match(Text(b, kStatus))
                    .hasMatch())
        << Text(b, kStatus).toStdString();
    ASSERT_TRUE(Write(1, Qt::green));
    EXPECT_TRUE(WaitForText(b, kStatus, "Live: new picture at "));
    EXPECT_TRUE(ovtest::WaitUntil([&] { return LargeShows(b) == "green"; }, kPageLimit_ms));

    // The server goes away: the line says so too.
    h.server->StopServer();
    EXPECT_TRUE(WaitForText(b, kStatus, "No new picture since "));

    // A small picture chosen from the keyboard shows large; Escape goes back to the newest.
    b.Evaluate("document.querySelector('#strip li:nth-child(3) button').focus()");
    b.PressKey("Enter", 13, "\r");
    EXPECT_EQ(Text(b, "document.getElementById('large').alt"), "Picture 3 of 3");
    EXPECT_TRUE(ovtest::WaitUntil([&] { return LargeShows(b) == "blue"; }, kPageLimit_ms));
    EXPECT_EQ(Text(b, "document.querySelector('#strip li:nth-child(3) button')"
                      ".getAttribute('aria-pressed')"),
              "true");
    b.PressKey("Escape", 27);
    EXPECT_EQ(Text(b, "document.getElementById('large').alt"), "Picture 1 of 3, the newest");
    EXPECT_TRUE(ovtest::WaitUntil([&] { return LargeShows(b) == "green"; }, kPageLimit_ms));
}

TEST_F(ViewerPageTest, APictureWrittenSlowlyIsNeverShownHalfDrawn) {
    auto browser = Browse(1280, 900);
    ovtest::DevToolsBrowser& b = *browser;
    ASSERT_TRUE(b.Open(h.Url("index.htm")));
    ASSERT_TRUE(ovtest::WaitUntil([&] { return LargeShows(b) == "red"; }, kPageLimit_ms));

    // The first half of a blue picture lies in the file for a while; the page goes on asking.
    const QByteArray blue = NoisyPicture(Qt::blue);
    const qsizetype half = blue.size() / 2;
    ASSERT_TRUE(ovtest::WriteAll(Picture(1), blue.left(half)));
    QStringList seen;
    for (int i = 0; i < 12; ++i) {
        ovtest::WaitUntil([] { return false; }, 200);
        seen << LargeShows(b);
    }
    EXPECT_EQ(seen.join(u' ').toStdString(),
              QStringList(12, QStringLiteral("red")).join(u' ').toStdString());

    QFile file(Picture(1));
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(blue.mid(half)), blue.size() - half);
    file.close();
    EXPECT_TRUE(ovtest::WaitUntil([&] { return LargeShows(b) == "blue"; }, kPageLimit_ms));
}

TEST_F(ViewerPageTest, APhoneHasTheStripBelowAndAWideScreenBeside) {
    h.host.values.broadcastInterval_ms = 1000;
    const struct {
        int width;
        int height;
        bool beside;
    } screens[] = {{390, 844, false}, {1920, 1080, true}};
    for (const auto& screen : screens) {
        auto browser = Browse(screen.width, screen.height);
        ovtest::DevToolsBrowser& b = *browser;
        ASSERT_TRUE(b.Open(h.Url("index.htm")));
        ASSERT_TRUE(ovtest::WaitUntil([&] { return LargeShows(b) == "red"; }, kPageLimit_ms));
        const QRect large = Box(b, "#large");
        const QRect strip = Box(b, "#strip");
        if (screen.beside)
            EXPECT_GE(strip.left(), large.right()) << screen.width;
        else
            EXPECT_GE(strip.top(), large.bottom()) << screen.width;
        EXPECT_GE(large.width(), screen.width / 2 + 40) << screen.width;
        EXPECT_LE(b.Evaluate("document.documentElement.scrollWidth").toDouble(), screen.width);
        EXPECT_EQ(Text(b, "document.getElementById('rate').textContent"),
                  "A new picture every second.");
    }
}

TEST_F(ViewerPageTest, TheAdministrationPageSaysWhatAChangeDid) {
    auto browser = Browse(1280, 900);
    ovtest::DevToolsBrowser& b = *browser;
    const struct {
        const char* form;   // an input of the form posted
        const char* fields; // what is typed, as "name=value" pairs
        QString feedback;
    } cases[] = {
        {"WCSpeed", "WCSpeed=100",
         "The rate 100 is above the limit of 60 seconds: set to 60 seconds."},
        {"WCSpeed", "WCSpeed=-5",
         "The rate \"-5\" (read as 5): only its digits and point are read. Set to 5 seconds."},
        {"WCSpeed", "WCSpeed=5", "Rate set: a new picture every 5 seconds."},
        {"VP1", "VP1=one&VP2=two",
         "The two new viewer passwords differ: the viewer password was not changed."},
        {"VP1", "VP1=same&VP2=same", "Viewer password set."},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(b.Open(h.Url("AdminDedAzaZer.htm")));
        EXPECT_EQ(b.Evaluate("document.querySelectorAll('.feedback').length").toInt(), 0);
        QString script = "var form = document.getElementById('" + QString(c.form) + "').form;";
        for (const QString& pair : QString(c.fields).split('&'))
            script += "form.elements['" + pair.section('=', 0, 0) + "'].value = '" +
                      pair.section('=', 1) + "';";
        // submit() skips the browser's own check of the limits, as a hand-made request would.
        b.Evaluate(script + "form.submit(); true");
        EXPECT_TRUE(WaitForText(b, "document.querySelector('.feedback').textContent", c.feedback))
            << c.fields;
    }
    EXPECT_EQ(h.host.calls, QStringList({"slider 120", "slider 10", "slider 10"}));
    EXPECT_EQ(h.host.values.passwords.view, "same");

    ASSERT_TRUE(b.Open(h.Url("AdminDedAzaZer.htm")));
    EXPECT_EQ(
        b.Evaluate("(function(){var i=document.getElementById('WCSpeed');"
                   "return [i.min,i.max,i.step,i.labels[0].textContent];})()"),
        QJsonArray({"0.5", "60", "0.5", "Seconds between pictures: 0.5 to 60, in half seconds"}));
}

} // namespace
