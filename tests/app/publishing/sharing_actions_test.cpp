#include "publishing/SharingActions.h"

#include "broadcast/Actions.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what would have been handed to the desktop.
class RecordingOpener : public ov::UrlOpener {
public:
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

class RecordingSink : public ov::MessageSink {
public:
    struct Message {
        QString title;
        QString text;
    };
    void ShowMsgWindow(const QString& title, const QString& text) override {
        shown.push_back({title, text});
    }
    std::vector<Message> shown;
};

const QString kNotRunning = QStringLiteral(
    "Your WebCam Server is not running. Click the Start Server button and make sure your have "
    "started your WebCam Broadcast by clicking the Start button under the Broadcast Video "
    "heading.");

class SharingActionsTest : public ::testing::Test {
protected:
    ov::SharingActions Actions(const QString& serverUrl, bool serverRunning,
                               const QString& viewPassword = {}) {
        running = serverRunning;
        url = serverUrl;
        password = viewPassword;
        return ov::SharingActions({[this] { return running; }, [this] { return url; },
                                   [this] { return password; }, sink,
                                   QStringLiteral("/opt/Ov WebCam/WebRoot")},
                                  opener);
    }

    bool running = false;
    QString url;
    QString password;
    RecordingOpener opener;
    RecordingSink sink;
};

TEST_F(SharingActionsTest, ViewPageOpensTheServerAddressWhileServing) {
    Actions(QStringLiteral("http://10.0.0.5:8080"), true).ViewPage();
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("http://10.0.0.5:8080")));
    EXPECT_TRUE(sink.shown.empty());
}

struct RefusalCase {
    const char* serverUrl;
    bool serverRunning;
    bool email; // which action is clicked: the e-mail link or the view page
    const char* title;
};

TEST_F(SharingActionsTest, RefusesWithAMessageAndOpensNothing) {
    const RefusalCase cases[] = {
        {"", true, false, "Cannot View WebCam Page Because:"},
        {"http://10.0.0.5:8080", false, false, "Cannot View WebCam Page Because:"},
        {"", false, false, "Cannot View WebCam Page Because:"},
        {"", true, true, "Cannot eMail WebCam Page Because:"},
        {"", false, true, "Cannot eMail WebCam Page Because:"},
    };
    for (const auto& c : cases) {
        sink.shown.clear();
        auto actions = Actions(QString::fromLatin1(c.serverUrl), c.serverRunning);
        c.email ? actions.EmailInvitation() : actions.ViewPage();
        SCOPED_TRACE(testing::Message() << '"' << c.serverUrl << "\" running " << c.serverRunning
                                        << " email " << c.email);
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(sink.shown[0].text, kNotRunning);
        EXPECT_TRUE(opener.opened.empty());
    }
}

// The link as the invitation rule spells it, the body escaped by the program's 22-character
// codec; `body` is what the mail program must show once it has decoded the link.
struct EmailCase {
    const char* name;
    const char* serverUrl;
    const char* viewPassword;
    QString encodedBody;
    QString body;
};

const QString kNineEmptyLines = QStringLiteral("\r\n").repeated(9);
const QString kNineEncoded = QStringLiteral("%0D%0A").repeated(9);
const QString kClosing = QStringLiteral("Sent with Ov-WebCam\r\n");
const QString kClosingEncoded = QStringLiteral("Sent%20with%20Ov-WebCam%0D%0A");

TEST_F(SharingActionsTest, EmailLinkCarriesTheEncodedInvitation) {
    const EmailCase cases[] = {
        {"no password: the empty lines follow the invitation line directly", "http://10.0.0.5:8080",
         "",
         "To%20view%20my%20WebCam%20go%20to%20http%3A%2F%2F10%2E0%2E0%2E5%3A8080%20%0D" +
             kNineEncoded + kClosingEncoded,
         "To view my WebCam go to http://10.0.0.5:8080 \r" + kNineEmptyLines + kClosing},
        {"a password adds its line", "http://10.0.0.5", "secret",
         "To%20view%20my%20WebCam%20go%20to%20http%3A%2F%2F10%2E0%2E0%2E5%20%0D"
         "The%20password%20is%20%3Asecret%0D%0A" +
             kNineEncoded + kClosingEncoded,
         "To view my WebCam go to http://10.0.0.5 \rThe password is :secret\r\n" + kNineEmptyLines +
             kClosing},
        {"blanks and link characters in the password stay in the body", "http://10.0.0.5",
         "my pass&Subject=x#y+z%20?",
         "To%20view%20my%20WebCam%20go%20to%20http%3A%2F%2F10%2E0%2E0%2E5%20%0D"
         "The%20password%20is%20%3Amy%20pass%26Subject%3Dx%23y%2Bz%2520%3F%0D%0A" +
             kNineEncoded + kClosingEncoded,
         "To view my WebCam go to http://10.0.0.5 \rThe password is :my "
         "pass&Subject=x#y+z%20?\r\n" +
             kNineEmptyLines + kClosing},
        {"a blank in the address", "http://my cam", "",
         "To%20view%20my%20WebCam%20go%20to%20http%3A%2F%2Fmy%20cam%20%0D" + kNineEncoded +
             kClosingEncoded,
         "To view my WebCam go to http://my cam \r" + kNineEmptyLines + kClosing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opener.opened.clear();
        // The server need not run: the address alone is enough for an invitation.
        Actions(QString::fromLatin1(c.serverUrl), false, QString::fromLatin1(c.viewPassword))
            .EmailInvitation();
        EXPECT_TRUE(sink.shown.empty());
        ASSERT_EQ(opener.opened.size(), 1u);
        const QUrl& link = opener.opened[0];
        EXPECT_EQ(link,
                  QUrl("mailto:Friends Email?Subject=My WebCam Is Running&body=" + c.encodedBody));

        EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(link.path(), QStringLiteral("Friends Email"));
        const QUrlQuery query(link);
        EXPECT_EQ(query.queryItems().size(), 2);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
                  QStringLiteral("My WebCam Is Running"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), c.body);
    }
}

TEST_F(SharingActionsTest, HelpOpensTheShippedPageOfTheWebRootWhateverTheServerState) {
    for (const bool running : {false, true}) {
        opener.opened.clear();
        Actions({}, running).OpenHelp();
        ASSERT_EQ(opener.opened.size(), 1u);
        const QUrl& help = opener.opened[0];
        EXPECT_TRUE(help.isLocalFile());
        EXPECT_EQ(help.toLocalFile(), QStringLiteral("/opt/Ov WebCam/WebRoot/help.htm"));
        EXPECT_EQ(help.toString(QUrl::FullyEncoded),
                  QStringLiteral("file:///opt/Ov%20WebCam/WebRoot/help.htm"));
        EXPECT_TRUE(sink.shown.empty());
    }
}

} // namespace
