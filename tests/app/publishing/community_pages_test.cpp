// The embedded community pages against a small site started on 127.0.0.1 for each test, in a
// real Qt WebEngine browser.

#include "broadcast/AppState.h"
#include "publishing/CommunityPages.h"

#include "HttpSiteProcess.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ovtest::PumpUntil;

constexpr ov::ProgramVersion kVersion{1, 2, 53};

// Runs a script in the page and waits for its value. Scripts of one page run in order, so this
// also waits for every script started on it before.
QVariant RunScript(QWebEngineView& view, const QString& script) {
    QVariant result;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; })) << script.toStdString();
    return result;
}

QString LoginPage(const QString& inputs) {
    return QStringLiteral("<html><body><form>%1</form></body></html>").arg(inputs);
}

class CommunityPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        site_ = std::make_unique<ovtest::HttpSiteProcess>(folder_.path());
        ASSERT_NE(site_->Start(), 0) << "the test site did not start";
        site_->SetPage(QStringLiteral("WebCamWhosWatching.asp"),
                       QStringLiteral("<html><body>Watching: nobody</body></html>"));

        caption_ = new QLabel(QStringLiteral("Orvanta WebCam  v1.2.53"), &window_);
        send_ = new QPushButton(&window_);
        pause_ = new QPushButton(&window_);
        stop_ = new QPushButton(&window_);
        send_->hide();
        pause_->hide();
        combo_ = new QComboBox(&window_);
        combo_->addItems({QStringLiteral("Your WebCam Page"), QStringLiteral("CommunityCam Page")});
        browser1_ = new QWebEngineView(&window_);
        browser2_ = new QWebEngineView(&window_);
        browser1_->hide();
        browser2_->hide();
        window_.show();

        state_.WebRootURL = site_->Host();
        pages_ = std::make_unique<ov::CommunityPages>(
            state_,
            ov::CommunityViews{browser1_, browser2_, send_, pause_, stop_, caption_, &window_,
                               combo_},
            kVersion);
    }

    // Opens the log-in page and waits until the page and everything it set off are done.
    void LogIn() {
        bool finished = false;
        QObject::connect(browser1_, &QWebEngineView::loadFinished, [&] { finished = true; });
        pages_->OpenCommunityLogin();
        ASSERT_TRUE(PumpUntil([&] { return finished; }));
        RunScript(*browser1_, QStringLiteral("0"));
    }

    bool WaitForTarget(const QString& target) {
        return PumpUntil([&] { return site_->Targets().contains(target); });
    }

    QString PageText(QWebEngineView& view) {
        return RunScript(view, QStringLiteral("document.body ? document.body.innerText : ''"))
            .toString();
    }

    QTemporaryDir folder_;
    std::unique_ptr<ovtest::HttpSiteProcess> site_;
    ov::AppState state_;
    QWidget window_;
    QLabel* caption_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QComboBox* combo_ = nullptr;
    QWebEngineView* browser1_ = nullptr;
    QWebEngineView* browser2_ = nullptr;
    std::unique_ptr<ov::CommunityPages> pages_;
};

TEST(CommunityUrls, CarryTheVersionAndTheRoomAsGiven) {
    EXPECT_EQ(ov::CommunityLoginUrl(QStringLiteral("site.test"), {1, 2, 53}).toString(),
              QStringLiteral("http://site.test/WebCamLoginForm.asp?verrev=.53&ver=1.2"));
    EXPECT_EQ(ov::CommunityLoginUrl(QStringLiteral("site.test:8080"), {10, 0, 7}).toString(),
              QStringLiteral("http://site.test:8080/WebCamLoginForm.asp?verrev=.7&ver=10.0"));
    EXPECT_EQ(ov::CommunityWatchersUrl(QStringLiteral("site.test")).toString(),
              QStringLiteral("http://site.test/WebCamWhosWatching.asp"));
    EXPECT_EQ(ov::CommunityWatchersUrl(QStringLiteral("site.test"), QStringLiteral("1")).toString(),
              QStringLiteral("http://site.test/WebCamWhosWatching.asp?WCR=1"));
}

TEST_F(CommunityPagesTest, AFolderOnTheLogInPageSignsTheUserIn) {
    site_->SetPage(QStringLiteral("WebCamLoginForm.asp"),
                   LoginPage(QStringLiteral("<input type=text name=Other value=x>"
                                            "<input type=file name=FILE1>"
                                            "<input type=hidden name=VendorFolder value=cam42>")));
    LogIn();

    EXPECT_TRUE(state_.CheckHTTPResults);
    EXPECT_TRUE(site_->Targets().contains(QStringLiteral("/WebCamLoginForm.asp?verrev=.53&ver=1.2")));
    EXPECT_FALSE(browser1_->isHidden());
    EXPECT_EQ(state_.VendorFolder, QStringLiteral("cam42"));
    EXPECT_EQ(caption_->text(), QStringLiteral("Orvanta WebCam  v1.2.53    Logged in: cam42"));
    EXPECT_EQ(window_.windowTitle(), caption_->text());
    EXPECT_FALSE(send_->isHidden());
    EXPECT_FALSE(pause_->isHidden());
    EXPECT_TRUE(stop_->isHidden());
    EXPECT_EQ(RunScript(*browser1_, QStringLiteral("document.activeElement.name")).toString(),
              QStringLiteral("FILE1"));
    // The plain watchers page follows, and shows once it has loaded.
    ASSERT_TRUE(WaitForTarget(QStringLiteral("/WebCamWhosWatching.asp")));
    EXPECT_TRUE(PumpUntil([&] { return !browser2_->isHidden(); }));
}

TEST_F(CommunityPagesTest, LogInPagesWithoutAUsableFolder) {
    struct Case {
        const char* name;
        const char* inputs;
        const char* folderBefore;
        const char* folderAfter;
        const char* captionSuffix;
    };
    const Case cases[] = {
        {"no folder input keeps the folder", "<input type=file name=FILE1>", "old", "old", ""},
        {"an empty folder signs out", "<input name=VendorFolder value=''>", "old", "", ""},
        {"only INPUT elements count", "<select name=VendorFolder><option>x</select>", "", "", ""},
        {"the name must match exactly", "<input name=vendorfolder value=x>", "", "", ""},
        {"every folder input is taken in turn",
         "<input name=VendorFolder value=a><input name=VendorFolder value=b>", "", "b",
         "    Logged in: a    Logged in: b"},
    };
    const QString captionBefore = caption_->text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        caption_->setText(captionBefore);
        state_.VendorFolder = QString::fromLatin1(c.folderBefore);
        site_->SetPage(QStringLiteral("WebCamLoginForm.asp"),
                       LoginPage(QString::fromLatin1(c.inputs)));
        LogIn();
        EXPECT_EQ(state_.VendorFolder, QString::fromLatin1(c.folderAfter));
        EXPECT_EQ(caption_->text(), captionBefore + QString::fromLatin1(c.captionSuffix));
    }
}

TEST_F(CommunityPagesTest, ThePageIsNotReadOnceResultsAreNoLongerChecked) {
    site_->SetPage(QStringLiteral("WebCamLoginForm.asp"),
                   LoginPage(QStringLiteral("<input name=VendorFolder value=cam42>")));
    bool finished = false;
    QObject::connect(browser1_, &QWebEngineView::loadFinished, [&] { finished = true; });
    pages_->OpenCommunityLogin();
    // A broadcast started before the page finished loading.
    state_.CheckHTTPResults = false;
    ASSERT_TRUE(PumpUntil([&] { return finished; }));
    RunScript(*browser1_, QStringLiteral("0"));

    EXPECT_TRUE(state_.VendorFolder.isEmpty());
    EXPECT_FALSE(browser1_->isHidden());
}

TEST_F(CommunityPagesTest, TheWatchersRefreshAsksForTheChosenRoom) {
    combo_->setCurrentIndex(1);
    pages_->tmrWhosWatching_Timer();
    EXPECT_EQ(state_.WebCamRoom, QStringLiteral("1"));
    ASSERT_TRUE(WaitForTarget(QStringLiteral("/WebCamWhosWatching.asp?WCR=1")));

    combo_->setCurrentIndex(0);
    pages_->tmrWhosWatching_Timer();
    EXPECT_EQ(state_.WebCamRoom, QStringLiteral("0"));
    ASSERT_TRUE(WaitForTarget(QStringLiteral("/WebCamWhosWatching.asp?WCR=0")));
    EXPECT_TRUE(PumpUntil([&] { return !browser2_->isHidden(); }));
    EXPECT_TRUE(PumpUntil([&] { return PageText(*browser2_).contains(QStringLiteral("nobody")); }));
}

TEST_F(CommunityPagesTest, AnUnreachableSiteShowsWhereToSetTheHost) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    // Nothing listens on the first; the browser refuses to ask the second at all.
    for (const QString& host : {closedPort, QStringLiteral("127.0.0.1:1")}) {
        SCOPED_TRACE(host.toStdString());
        state_.WebRootURL = host;
        pages_->OpenCommunityLogin();
        pages_->OpenWatchers();
        for (QWebEngineView* view : {browser1_, browser2_}) {
            EXPECT_TRUE(PumpUntil([&] {
                const QString text = PageText(*view);
                return text.contains(QStringLiteral("cannot be reached")) &&
                       text.contains(host) &&
                       text.contains(QStringLiteral("Community site host"));
            }));
            EXPECT_FALSE(view->isHidden());
        }
    }
    EXPECT_TRUE(state_.VendorFolder.isEmpty());
}

} // namespace
