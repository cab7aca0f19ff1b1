// The request handler's decision: which remote-control commands a request carries, for whom,
// and in which order, on the values of one snapshot.

#include "server/RequestHandler.h"
#include "server/WebRootPages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace ov {
void PrintTo(const RemoteCommand& c, std::ostream* os) {
    *os << "{kind " << static_cast<int>(c.kind) << ", \"" << c.text.toStdString() << "\", "
        << c.number << "}";
}
} // namespace ov

namespace {

using Kind = ov::RemoteCommand::Kind;
using Commands = ov::RemoteCommands;

QByteArray Get(const QByteArray& target, const QByteArray& cookie = {}) {
    return "GET " + target + " HTTP/1.0\r\n" +
           (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n") + "\r\n";
}

QByteArray Post(const QByteArray& target, const QByteArray& body) {
    return "POST " + target + " HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

TEST(RequestHandler, RemoteControlCommandsOfARequest) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(ov::InstallWebRootPages(root.path()).isEmpty());
    ov::RequestHandler handler(root.path());

    struct Case {
        const char* what;
        const char* adminPassword;
        QByteArray request;
        Commands commands;
    };
    const QByteArray admin = "/AdminDedAzaZer.htm";
    const Case cases[] = {
        {"no password: this machine steers, quality before broadcast before stamp",
         "",
         Get("/index.htm?TS=Off&WCBC=Pause&WCQ=H"),
         {{Kind::HighQuality}, {Kind::PauseBroadcast}, {Kind::DateStampOff}}},
        {"a password that is not offered", "Boss", Get("/index.htm?WCBC=stop&WCQ=l"), {}},
        {"a wrong password", "Boss", Get("/index.htm?WCBC=stop", "AP=Bos"), {}},
        {"a viewer's password", "Boss", Get("/index.htm?WCBC=stop", "VP=Boss"), {}},
        {"the password in any letter case",
         "Boss",
         Get("/?WCBC=start", "AP=bOSS"),
         {{Kind::StartBroadcast}}},
        {"the password posted with the form",
         "Boss",
         Post(admin, "AP=boss&VidCapChange=1&VidCap=x"),
         {{Kind::SetCaption, "x"}}},
        {"every command, in the order the window applies them",
         "",
         Post(admin + "?TS=on&WCBC=stop&WCQ=l",
              "WCWelcomeMessageChange=1&WCWelcomeMessage=%3Cb%3EHi%3C%2Fb%3E+100%25&"
              "WebCamChange=1&WebCam=1&VPChange=1&VP1=new+pw&VP2=new+pw&"
              "WCSpeedChange=1&WCSpeed=7.5&VidCapChange=1&VidCap=On+air%21"),
         {{Kind::LowQuality},
          {Kind::StopBroadcast},
          {Kind::DateStampOn},
          {Kind::SetCaption, "On air!"},
          {Kind::SetRate, {}, 15},
          {Kind::SetViewerPassword, "new pw"},
          {Kind::SelectSource, {}, 1},
          {Kind::SetWelcomeMessage, "<b>Hi</b> 100%"}}},
        {"form values without their change field",
         "",
         Post(admin, "VidCap=x&WCSpeed=2&VP1=a&VP2=a&WebCam=1&WCWelcomeMessage=hi"),
         {}},
        {"an empty caption is a caption",
         "",
         Post(admin, "VidCapChange=1&VidCap="),
         {{Kind::SetCaption, ""}}},
        {"viewer passwords that differ", "", Post(admin, "VPChange=1&VP1=one&VP2=two"), {}},
        {"the first source",
         "",
         Post(admin, "WebCamChange=1&WebCam=+0+"),
         {{Kind::SelectSource, {}, 0}}},
        {"a source past the last", "", Post(admin, "WebCamChange=1&WebCam=2"), {}},
        {"a source before the first", "", Post(admin, "WebCamChange=1&WebCam=-1"), {}},
        {"a source that is no number", "", Post(admin, "WebCamChange=1&WebCam=x"), {}},
        {"a rate below half a second",
         "",
         Post(admin, "WCSpeedChange=1&WCSpeed=0.2"),
         {{Kind::SetRate, {}, 1}}},
        {"a rate above a minute",
         "",
         Post(admin, "WCSpeedChange=1&WCSpeed=90"),
         {{Kind::SetRate, {}, 120}}},
        {"a rate with a sign, which is dropped",
         "",
         Post(admin, "WCSpeedChange=1&WCSpeed=-4"),
         {{Kind::SetRate, {}, 8}}},
        {"a rate that is no number", "", Post(admin, "WCSpeedChange=1&WCSpeed=1.2.3"), {}},
        {"commands in a query are not read from a form", "", Post(admin, "WCQ=l&TS=on"), {}},
    };
    for (const Case& c : cases) {
        ov::PageSnapshot snapshot;
        snapshot.passwords.admin = QString::fromLatin1(c.adminPassword);
        snapshot.sourceCount = 2;
        snapshot.pictureBaseName = QStringLiteral("DedAzaZerImage");
        const auto decision =
            handler.Decide(c.request, snapshot, QStringLiteral("127.0.0.1"),
                           [] { return QDateTime::currentDateTime(); });
        EXPECT_EQ(decision.commands, c.commands) << c.what;
    }
}

} // namespace
