// The request handler's decision: which remote-control commands a request carries, for whom,
// and in which order, on the values of one snapshot.

#include "server/RequestHandler.h"
#include "server/WebRootPages.h"

#include "ServerHarness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace ov {
// Lets gtest print a failing command as its kind number, text and number.
void PrintTo(const RemoteCommand& c, std::ostream* os) {
    *os << "{kind " << static_cast<int>(c.kind) << ", \"" << c.text.toStdString() << "\", "
        << c.number << "}";
}
} // namespace ov

namespace {

using Kind = ov::RemoteCommand::Kind;
using Commands = ov::RemoteCommands;

// Builds a bare HTTP/1.0 GET, with a Cookie line only when a cookie is given.
QByteArray Get(const QByteArray& target, const QByteArray& cookie = {}) {
    return "GET " + target + " HTTP/1.0\r\n" +
           (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n") + "\r\n";
}

// The Content-Length is the body's byte count, so the POST is complete exactly as built.
QByteArray Post(const QByteArray& target, const QByteArray& body) {
    return "POST " + target + " HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

TEST(RequestHandler, RemoteControlCommandsOfARequest) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // An empty result from InstallWebRootPages is taken to mean the pages are in place.
    ASSERT_TRUE(ov::InstallWebRootPages(root.path()).isEmpty());
    ov::RequestHandler handler(root.path());

    struct Case {
        const char* what;
        const char* adminPassword;
        QByteArray request;
        Commands commands;
    };
    const QByteArray admin = "/AdminDedAzaZer.htm";
    // With an admin password, commands come only when the AP cookie or posted AP equals it in any
    // letter case; a VP holding it does not count. Rates are counted in half seconds: 7.5 gives
    // 15, 0.2 is raised to 1, 90 is lowered to 120, and -4 loses its sign and gives 8. Sources
    // must be 0 or 1, and " 0 " with blanks reads as 0.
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
        // An empty admin password lets any request from this machine give commands. That is the
        // situation in the cases without one.
        snapshot.passwords.admin = QString::fromLatin1(c.adminPassword);
        snapshot.sourceCount = 2;
        snapshot.pictureBaseName = QStringLiteral("DedAzaZerImage");
        const auto decision = handler.Decide(c.request, snapshot, QStringLiteral("127.0.0.1"),
                                             [] { return QDateTime::currentDateTime(); });
        EXPECT_EQ(decision.commands, c.commands) << c.what;
    }
}

// Decides with no admin password and two sources, so every request may command. Only what the
// commands and the report say is examined.
ov::RequestHandler::Decision DecideAsThisMachine(ov::RequestHandler& handler,
                                                 const QByteArray& request) {
    ov::PageSnapshot snapshot;
    snapshot.sourceCount = 2;
    snapshot.pictureBaseName = QStringLiteral("DedAzaZerImage");
    return handler.Decide(request, snapshot, QStringLiteral("127.0.0.1"),
                          [] { return QDateTime::currentDateTime(); });
}

// Each command adds one report line, in command order. A corrected value is reported with the
// value actually set and a refused one with its reason; a plain GET reports nothing. For example,
// 1.3 rounds to 1.5 seconds, which is 3 half seconds.
TEST(RequestHandler, TheAdministrationPageSaysWhatARequestChangedCorrectedOrRefused) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(ov::InstallWebRootPages(root.path()).isEmpty());
    ov::RequestHandler handler(root.path());

    const QByteArray admin = "/AdminDedAzaZer.htm";
    const struct {
        QByteArray request;
        Commands commands;
        QStringList report;
    } cases[] = {
        {Post(admin, "WCSpeedChange=1&WCSpeed=5"),
         {{Kind::SetRate, {}, 10}},
         {"Rate set: a new picture every 5 seconds."}},
        {Post(admin, "WCSpeedChange=1&WCSpeed=1"),
         {{Kind::SetRate, {}, 2}},
         {"Rate set: a new picture every second."}},
        {Post(admin, "WCSpeedChange=1&WCSpeed=100"),
         {{Kind::SetRate, {}, 120}},
         {"The rate 100 is above the limit of 60 seconds: set to 60 seconds."}},
        {Post(admin, "WCSpeedChange=1&WCSpeed=-5"),
         {{Kind::SetRate, {}, 10}},
         {"The rate \"-5\" (read as 5): only its digits and point are read. Set to 5 seconds."}},
        {Post(admin, "WCSpeedChange=1&WCSpeed=0.1"),
         {{Kind::SetRate, {}, 1}},
         {"The rate 0.1 is below the limit of 0.5 seconds: set to 0.5 seconds."}},
        {Post(admin, "WCSpeedChange=1&WCSpeed=1.3"),
         {{Kind::SetRate, {}, 3}},
         {"The rate 1.3 was rounded to the nearest half second: set to 1.5 seconds."}},
        {Post(admin, "WCSpeedChange=1&WCSpeed=fast"),
         {},
         {"The rate \"fast\" is not a number of seconds: the rate was not changed."}},
        {Post(admin, "VPChange=1&VP1=one&VP2=two"),
         {},
         {"The two new viewer passwords differ: the viewer password was not changed."}},
        {Post(admin, "VPChange=1&VP1=&VP2="),
         {{Kind::SetViewerPassword, ""}},
         {"Viewer password removed: everyone may watch."}},
        {Post(admin, "WebCamChange=1&WebCam=2"),
         {},
         {"There is no such video source: the video source was not changed."}},
        {Post(admin + "?WCBC=start&TS=off",
              "VidCapChange=1&VidCap=Hi&VPChange=1&VP1=pw&VP2=pw&WebCamChange=1&WebCam=1&"
              "WCWelcomeMessageChange=1&WCWelcomeMessage=Hello"),
         {{Kind::StartBroadcast},
          {Kind::DateStampOff},
          {Kind::SetCaption, "Hi"},
          {Kind::SetViewerPassword, "pw"},
          {Kind::SelectSource, {}, 1},
          {Kind::SetWelcomeMessage, "Hello"}},
         {"Broadcast started.", "Date and time stamp off.", "Caption set.", "Viewer password set.",
          "Video source changed.", "Welcome message set."}},
        {Get(admin), {}, {}},
    };
    for (const auto& c : cases) {
        const auto decision = DecideAsThisMachine(handler, c.request);
        EXPECT_EQ(decision.commands, c.commands) << c.request.data();
        EXPECT_EQ(decision.report, c.report) << c.request.data();
    }

    // The page answering the request says it; the same page asked for next says nothing.
    const auto localAddress = [] { return QStringLiteral("127.0.0.1"); };
    // The decision's report is filled into the page as list items. The rate input allows 0.5 to 60
    // in half-second steps, the same limits the report names.
    const QByteArray reported = ovtest::Joined(handler.Respond(
        DecideAsThisMachine(handler, Post(admin, "WCSpeedChange=1&WCSpeed=100")), {}, localAddress));
    EXPECT_TRUE(reported.contains(
        "<li>The rate 100 is above the limit of 60 seconds: set to 60 seconds.</li>"));
    EXPECT_TRUE(reported.contains("min=\"0.5\" max=\"60\" step=\"0.5\""));
    // Asking twice, so the second may be served from a kept copy, must show the form without the
    // feedback list or the raw placeholder. The report therefore never stays with the page.
    for (int i = 0; i < 2; ++i) {
        const QByteArray next =
            ovtest::Joined(handler.Respond(DecideAsThisMachine(handler, Get(admin)), {}, localAddress));
        EXPECT_TRUE(next.contains("name=\"WCSpeed\""));
        EXPECT_FALSE(next.contains("class=\"feedback\""));
        EXPECT_FALSE(next.contains("#AdminFeedback#"));
    }
}

} // namespace
