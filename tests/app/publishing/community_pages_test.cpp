// The embedded community pages against a small site started on 127.0.0.1 for each test, in a
// real Qt WebEngine browser (the window's own browsers).

#include "publishing/CommunityPages.h"

#include "EventLoop.h"
#include "HttpSiteProcess.h"
#include "WebPageView.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ovtest::WaitUntil;

// The log-in address is built from these numbers as verrev=.53&ver=1.2, which is the target the
// sign-in test expects the site to have seen.
constexpr ov::ProgramVersion kVersion{1, 2, 53};

// Runs a script in the page and waits for its value. Scripts of one page run in order, so this
// also waits for every script started on it before.
QVariant RunScript(QWebEngineView& view, const QString& script) {
    // Stays invalid when the page never answers within WaitUntil's bound, so a failed wait returns
    // an empty QVariant after its expectation has failed.
    QVariant result;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    // Printing the script shows which call timed out when several are run in one test.
    EXPECT_TRUE(WaitUntil([&] { return done; })) << script.toStdString();
    return result;
}

// Every input a case gives goes into one form, so the page holds exactly the inputs written by the
// case.
QString LoginPage(const QString& inputs) {
    return QStringLiteral("<html><body><form>%1</form></body></html>").arg(inputs);
}

class CommunityPagesTest : public ::testing::Test {
protected:
    // An ASSERT here ends the test before its body runs, so no test touches a site or folder that
    // failed to start.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        site_ = std::make_unique<ovtest::HttpSiteProcess>(folder_.path());
        ASSERT_NE(site_->Start(), 0) << "the test site did not start";
        // Every test has a watchers page to load; the refresh test waits for its "nobody" text.
        site_->SetPage(QStringLiteral("WebCamWhosWatching.asp"),
                       QStringLiteral("<html><body>Watching: nobody</body></html>"));

        // Both browsers start hidden, so each isHidden() check that turns false shows that
        // CommunityPages revealed that view itself.
        browser1_ = new QWebEngineView(&window_);
        browser2_ = new QWebEngineView(&window_);
        browser1_->hide();
        browser2_->hide();
        window_.show();

        loginPage_ = std::make_unique<ovshell::WebPageView>(browser1_);
        watchersPage_ = std::make_unique<ovshell::WebPageView>(browser2_);
        // The destination is read through the lambda at each call, so a test changing destination_
        // changes the room that is asked for next.
        pages_ = std::make_unique<ov::CommunityPages>(
            *loginPage_, *watchersPage_, [this] { return destination_; }, kVersion);
        pages_->SetHost(site_->Host());
        // Records each folder in emission order, so a case can check both how many sign-ins
        // happened and in what order.
        QObject::connect(pages_.get(), &ov::CommunityPages::SignedIn,
                         [this](const QString& folder) { signedIn_ << folder; });
    }

    // Opens the log-in page and waits until the page and everything it set off are done.
    void LogIn() {
        bool finished = false;
        QObject::connect(browser1_, &QWebEngineView::loadFinished, [&] { finished = true; });
        pages_->OpenCommunityLogin();
        ASSERT_TRUE(WaitUntil([&] { return finished; }));
        // A script of no interest, run only because it waits for every script CommunityPages
        // started on the page after its load.
        RunScript(*browser1_, QStringLiteral("0"));
    }

    bool WaitForTarget(const QString& target) {
        // Targets() reads what the site has written before each check, so the wait ends as soon as
        // the site has recorded the request.
        return WaitUntil([&] { return site_->Targets().contains(target); });
    }

    QString PageText(QWebEngineView& view) {
        // Gives an empty string while the page has no body yet, so callers can poll it during a
        // load.
        return RunScript(view, QStringLiteral("document.body ? document.body.innerText : ''"))
            .toString();
    }

    QTemporaryDir folder_;
    std::unique_ptr<ovtest::HttpSiteProcess> site_;
    QWidget window_;
    QWebEngineView* browser1_ = nullptr;
    QWebEngineView* browser2_ = nullptr;
    std::unique_ptr<ovshell::WebPageView> loginPage_;
    std::unique_ptr<ovshell::WebPageView> watchersPage_;
    // 0 is the first list entry and 1 the second; the tests set other values before refreshing or
    // logging in.
    int destination_ = 0; // the destination list's position
    std::unique_ptr<ov::CommunityPages> pages_;
    QStringList signedIn_; // the folders signed in, in order
};

// verrev is a dot followed by the third number and ver is the first two joined by a dot, so {10,
// 0, 7} gives verrev=.7&ver=10.0; the room is added as WCR only when given.
TEST(CommunityUrls, CarryTheVersionAndTheRoomAsGiven) {
    EXPECT_EQ(ov::CommunityLoginUrl(QStringLiteral("site.test"), {1, 2, 53}).toString(),
              QStringLiteral("http://site.test/WebCamLoginForm.asp?verrev=.53&ver=1.2"));
    EXPECT_EQ(ov::CommunityLoginUrl(QStringLiteral("site.test:8080"), {10, 0, 7}).toString(),
              QStringLiteral("http://site.test:8080/WebCamLoginForm.asp?verrev=.7&ver=10.0"));
    EXPECT_EQ(ov::CommunityWatchersUrl(QStringLiteral("site.test")).toString(),
              QStringLiteral("http://site.test/WebCamWhosWatching.asp"));
    EXPECT_EQ(ov::CommunityWatchersUrl(QStringLiteral("site.test"), 1).toString(),
              QStringLiteral("http://site.test/WebCamWhosWatching.asp?WCR=1"));
}

TEST_F(CommunityPagesTest, AFolderOnTheLogInPageSignsTheUserIn) {
    site_->SetPage(QStringLiteral("WebCamLoginForm.asp"),
                   LoginPage(QStringLiteral("<input type=text name=Other value=x>"
                                            "<input type=file name=FILE1>"
                                            "<input type=hidden name=VendorFolder value=cam42>")));
    LogIn();

    // Opening the log-in page turns answer checking on.
    EXPECT_TRUE(pages_->state().checkingAnswers);
    EXPECT_TRUE(site_->Targets().contains(QStringLiteral("/WebCamLoginForm.asp?verrev=.53&ver=1.2")));
    EXPECT_FALSE(browser1_->isHidden());
    EXPECT_EQ(pages_->state().vendorFolder, QStringLiteral("cam42"));
    EXPECT_EQ(signedIn_, QStringList{QStringLiteral("cam42")});
    // After sign-in the focus is put on the file input, not on the first input of the form.
    EXPECT_EQ(RunScript(*browser1_, QStringLiteral("document.activeElement.name")).toString(),
              QStringLiteral("FILE1"));
    // The plain watchers page follows, and shows once it has loaded.
    ASSERT_TRUE(WaitForTarget(QStringLiteral("/WebCamWhosWatching.asp")));
    EXPECT_TRUE(WaitUntil([&] { return !browser2_->isHidden(); }));
}

TEST_F(CommunityPagesTest, LogInPagesWithoutAUsableFolder) {
    struct Case {
        const char* name;
        const char* inputs;
        const char* folderBefore;
        const char* folderAfter;
        QStringList signedIn;
    };
    const Case cases[] = {
        {"no folder input keeps the folder", "<input type=file name=FILE1>", "old", "old", {}},
        {"an empty folder signs out", "<input name=VendorFolder value=''>", "old", "", {}},
        {"only INPUT elements count", "<select name=VendorFolder><option>x</select>", "", "", {}},
        {"the name must match exactly", "<input name=vendorfolder value=x>", "", "", {}},
        {"every folder input is taken in turn",
         "<input name=VendorFolder value=a><input name=VendorFolder value=b>",
         "",
         "b",
         {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the folder a previous log-in would have left, so each case starts from folderBefore
        // whatever the case before left behind.
        pages_->TakeLoginInputs({QString::fromLatin1(c.folderBefore)});
        // Cleared after TakeLoginInputs, so only sign-ins caused by this case's page are compared.
        signedIn_.clear();
        site_->SetPage(QStringLiteral("WebCamLoginForm.asp"),
                       LoginPage(QString::fromLatin1(c.inputs)));
        LogIn();
        EXPECT_EQ(pages_->state().vendorFolder, QString::fromLatin1(c.folderAfter));
        EXPECT_EQ(signedIn_, c.signedIn);
    }
}

TEST_F(CommunityPagesTest, ThePageIsNotReadOnceResultsAreNoLongerChecked) {
    site_->SetPage(QStringLiteral("WebCamLoginForm.asp"),
                   LoginPage(QStringLiteral("<input name=VendorFolder value=cam42>")));
    bool finished = false;
    QObject::connect(browser1_, &QWebEngineView::loadFinished, [&] { finished = true; });
    pages_->OpenCommunityLogin();
    // A broadcast started before the page finished loading.
    pages_->StopCheckingAnswers();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    RunScript(*browser1_, QStringLiteral("0"));

    EXPECT_TRUE(pages_->state().vendorFolder.isEmpty());
    EXPECT_TRUE(signedIn_.isEmpty());
    EXPECT_FALSE(browser1_->isHidden());
}

TEST_F(CommunityPagesTest, TheWatchersRefreshAsksForTheChosenRoom) {
    destination_ = 1;
    pages_->RefreshWatchers();
    // The room is taken from the list position at once, before the request reaches the site.
    EXPECT_EQ(pages_->state().room, 1);
    ASSERT_TRUE(WaitForTarget(QStringLiteral("/WebCamWhosWatching.asp?WCR=1")));

    destination_ = 0;
    pages_->RefreshWatchers();
    EXPECT_EQ(pages_->state().room, 0);
    ASSERT_TRUE(WaitForTarget(QStringLiteral("/WebCamWhosWatching.asp?WCR=0")));
    // The view is revealed only after the reload for room 0.
    EXPECT_TRUE(WaitUntil([&] { return !browser2_->isHidden(); }));
    EXPECT_TRUE(WaitUntil([&] { return PageText(*browser2_).contains(QStringLiteral("nobody")); }));
}

TEST_F(CommunityPagesTest, AnUnreachableSiteShowsWhereToSetTheHost) {
    QTcpServer closed;
    // Listening and then closing gives a local port that nothing listens on.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    // Nothing listens on the first; the browser refuses to ask the second at all.
    for (const QString& host : {closedPort, QStringLiteral("127.0.0.1:1")}) {
        SCOPED_TRACE(host.toStdString());
        pages_->SetHost(host);
        pages_->OpenCommunityLogin();
        pages_->OpenWatchers();
        // Both the log-in and the watchers browser must show the error, naming the host and the
        // setting where it is changed.
        for (QWebEngineView* view : {browser1_, browser2_}) {
            EXPECT_TRUE(WaitUntil([&] {
                const QString text = PageText(*view);
                return text.contains(QStringLiteral("cannot be reached")) &&
                       text.contains(host) &&
                       text.contains(QStringLiteral("Community site host"));
            }));
            EXPECT_FALSE(view->isHidden());
        }
    }
    // A page that never loaded signs nobody in.
    EXPECT_TRUE(pages_->state().vendorFolder.isEmpty());
}

} // namespace
