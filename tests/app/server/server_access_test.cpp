// The access rules against real clients on 127.0.0.1: every spelling of a protected file, the
// remote control refused to other sites' pages and, without an administrator password, to other
// machines (named by a proxy's X-Forwarded-For only behind it), the budget of wrong passwords
// per address, tokens in place of passwords, and HEAD.

#include "EventLoop.h"
#include "ServerHarness.h"
#include "TestFiles.h"

#include "server/PasswordBudget.h"
#include "server/SessionTokens.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using ovtest::BodyOf;
using ovtest::HeaderOf;
using ovtest::RawExchange;
using ovtest::WriteAll;

const QByteArray kPicture("\xFF\xD8\xFF\xE0 picture \x00\x01\xFF\xD9", 22);

// For POST a form Content-Type and a Content-Length equal to the body's size are added, so
// Request("POST", "/", {}, "VP=x") declares 4 bytes; other methods send no length.
QByteArray Request(const QByteArray& method, const QByteArray& target,
                   const QByteArray& headers = {}, const QByteArray& body = {}) {
    QByteArray request = method + " " + target + " HTTP/1.0\r\n" + headers;
    if (method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n";
    return request + "\r\n" + body;
}

// The token of a "Set-Cookie: <name>=" line of a response, or empty.
QByteArray CookieToken(const QByteArray& response, const QByteArray& name) {
    // Looks only in the header, so a body quoting the text cannot match, and takes kTokenLength
    // bytes after the name; mid returns fewer if the header ends first.
    const QByteArray header = HeaderOf(response);
    const QByteArray key = "Set-Cookie: " + name + "=";
    const qsizetype at = header.indexOf(key);
    return at < 0 ? QByteArray() : header.mid(at + key.size(), ov::SessionTokens::kTokenLength);
}

// SetUp writes the picture and starts the server before each test; tests then change the host's
// values on the running server.
class ServerAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteAll(h.WebRootFile("DedAzaZerImage1.jpg"), kPicture));
        // On a failed start the harness's collected messages are printed.
        ASSERT_TRUE(h.Start()) << h.messages.texts.join(" ").toStdString();
    }
    QByteArray Exchange(const QByteArray& request, const QHostAddress& from = QHostAddress()) {
        return RawExchange(h.port, {request}, 0, from);
    }

    ovtest::ServerHarness h;
};

// What a response holds.
enum class Served { ViewerPage, ViewerLogIn, Picture, AdminPage, AdminLogIn, NotFound };

// Checks run from the most telling marker down: the whole body equal to kPicture, then a VP1
// field, an AP field, a VP field, and an element with id live. Anything else, an empty body
// included, is NotFound, so NotFound means only that no known page came back.
Served Classify(const QByteArray& response) {
    const QByteArray body = BodyOf(response);
    if (body == kPicture)
        return Served::Picture;
    if (body.contains("name=\"VP1\""))
        return Served::AdminPage;
    if (body.contains("name=\"AP\""))
        return Served::AdminLogIn;
    if (body.contains("name=\"VP\""))
        return Served::ViewerLogIn;
    if (body.contains("id=\"live\""))
        return Served::ViewerPage;
    return Served::NotFound;
}

TEST_F(ServerAccessTest, NoSpellingReachesAProtectedFileWithoutItsPassword) {
    // The cookies below spell both passwords in small letters, so every match here also shows that
    // the comparison ignores letter case.
    h.host.values.passwords = {"Secret", "Boss"};
    ASSERT_TRUE(QDir().mkpath(h.WebRootFile("a")));
    // Links inside the web root reach the same files under other names.
    ASSERT_TRUE(QFile::link(h.WebRootFile("AdminDedAzaZer.htm"), h.WebRootFile("a/alias.htm")));
    ASSERT_TRUE(QFile::link(h.WebRootFile("index.htm"), h.WebRootFile("start.htm")));
    ASSERT_TRUE(QFile::link(h.WebRootFile("DedAzaZerImage1.jpg"), h.WebRootFile("cam.jpg")));
    // a/root links back to the web root itself, so a path can pass through it any number of times
    // and still land inside.
    ASSERT_TRUE(QFile::link(h.WebRoot(), h.WebRootFile("a/root")));

    // For each protected file, what comes back without and with the passwords; a locked picture
    // answers with a body Classify takes for the viewer page.
    const struct {
        const char* name;
        Served locked;
        Served open;
    } files[] = {
        {"index.htm", Served::ViewerLogIn, Served::ViewerPage},
        {"AdminDedAzaZer.htm", Served::AdminLogIn, Served::AdminPage},
        {"DedAzaZerImage1.jpg", Served::ViewerPage, Served::Picture},
    };
    // Spellings that the lookup resolves to the file, and spellings it refuses or finds nothing
    // for (the server never decodes %-escapes in paths; this file system tells letter case).
    const char* reaching[] = {
        "/%1",    "/./%1", "//%1", "///%1", "/.//./%1", "/a/root/%1", "/a/root/./a/root//%1",
        "/%1?x=1"};
    // Spellings with "..", %-escapes, a trailing slash or dot, %00 or backslashes must find
    // nothing.
    const char* refused[] = {"/a/../%1", "/a/./../%1",   "/%2e/%1",   "/%2E%2F%1",
                             "/.%2f%1",  "/a%2f..%2f%1", "/%1/",      "/%1%00",
                             "/%1.",     "/\\%1",        "/a\\..\\%1"};
    const QByteArray cookie = "Cookie: VP=secret; AP=boss\r\n";
    for (const auto& file : files) {
        for (const char* spelling : reaching) {
            // arg fills the %1 marker with the file name; the %2e, %2E and %2f escapes carry
            // higher numbers and stay in the target as written.
            const QByteArray target = QString(spelling).arg(file.name).toUtf8();
            for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST")}) {
                if (method == "POST" && target.contains('?'))
                    continue; // a posted path keeps its query, and names no file then
                const QByteArray locked = Exchange(Request(method, target));
                // Even locked, the answer is 200 OK: the refusal shows in the page served, not in
                // the status.
                EXPECT_TRUE(locked.startsWith("HTTP/1.0 200 OK\r\n")) << target.data();
                EXPECT_EQ(Classify(locked), file.locked) << method.data() << " " << target.data();
                EXPECT_EQ(Classify(Exchange(Request(method, target, cookie))), file.open)
                    << method.data() << " " << target.data() << " with the passwords";
            }
        }
        for (const char* spelling : refused) {
            const QByteArray target = QString(spelling).arg(file.name).toUtf8();
            // Only GET is tried for the refused spellings.
            EXPECT_EQ(Classify(Exchange(Request("GET", target))), Served::NotFound)
                << target.data();
        }
        // Letter case: here another name, which this file system does not find.
        const QByteArray upper = "/" + QByteArray(file.name).toUpper();
        EXPECT_EQ(Classify(Exchange(Request("GET", upper))), Served::NotFound) << upper.data();
    }
    // The links: their target's rules, whatever they are called.
    const std::pair<const char*, Served> links[] = {
        {"/a/alias.htm", Served::AdminLogIn},
        {"/./a//alias.htm", Served::AdminLogIn},
        {"/start.htm", Served::ViewerLogIn},
        {"/cam.jpg", Served::ViewerPage},
    };
    // Through a link the target's rules apply: the admin alias and the linked picture stay locked
    // without a cookie and open with it below.
    for (const auto& [target, served] : links)
        EXPECT_EQ(Classify(Exchange(Request("GET", target))), served) << target;
    EXPECT_EQ(Classify(Exchange(Request("GET", "/a/alias.htm", cookie))), Served::AdminPage);
    EXPECT_EQ(Classify(Exchange(Request("GET", "/cam.jpg", cookie))), Served::Picture);
    // Nothing was guessed: every password check above was a right one or none.
    EXPECT_EQ(Classify(Exchange(Request("GET", "/AdminDedAzaZer.htm", cookie))), Served::AdminPage);
}

TEST_F(ServerAccessTest, RemoteControlOnlyFromOurOwnPages) {
    h.host.values.passwords.admin = "Boss";
    // The Host header a browser pointed at this server would send; the last origin row leaves it
    // out.
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(h.port) + "\r\n";
    const QByteArray self = "http://127.0.0.1:" + QByteArray::number(h.port);
    // A row acts when it names no other site: no Origin or Referer at all, our own origin or page,
    // or a typed address. It is refused for cross-site, same-site, a foreign origin, port or
    // referer, an opaque origin, or an origin sent without Host.
    const struct {
        const char* what;
        QByteArray headers;
        bool acted;
    } origins[] = {
        {"no page named (curl, scripts)", "", true},
        {"our host only", host, true},
        {"our own page", host + "Origin: " + self + "\r\nSec-Fetch-Site: same-origin\r\n", true},
        {"a link on our own page", host + "Referer: " + self + "/AdminDedAzaZer.htm\r\n", true},
        {"typed into the address bar", host + "Sec-Fetch-Site: none\r\n", true},
        {"cross-site", host + "Sec-Fetch-Site: cross-site\r\n", false},
        {"another port of this host", host + "Sec-Fetch-Site: same-site\r\n", false},
        {"another origin", host + "Origin: http://evil.example\r\n", false},
        {"another origin and cross-site",
         host + "Origin: http://evil.example\r\nSec-Fetch-Site: cross-site\r\n", false},
        {"another port", host + "Origin: http://127.0.0.1:1\r\n", false},
        {"another referer", host + "Referer: http://evil.example/x.htm\r\n", false},
        {"an opaque origin", host + "Origin: null\r\n", false},
        {"an origin without a host", "Origin: " + self + "\r\n", false},
    };
    // Each command with the check that it took effect: a stop, quality 25 for WCQ=l, and posted
    // changes to caption, welcome message and viewer password.
    const struct {
        QByteArray method;
        QByteArray target;
        QByteArray body;
        std::function<bool()> acted;
    } commands[] = {
        {"GET",
         "/AdminDedAzaZer.htm?WCBC=stop",
         {},
         [&] { return h.host.calls == QStringList{"stop"}; }},
        {"GET", "/img.gif?WCQ=l", {}, [&] { return h.host.calls == QStringList{"quality 25"}; }},
        {"POST", "/AdminDedAzaZer.htm", "VidCap=Owned&VidCapChange=1",
         [&] { return h.host.values.caption == "Owned"; }},
        {"POST", "/AdminDedAzaZer.htm",
         "WCWelcomeMessage=%3Cscript%3Ex()%3C%2Fscript%3E&WCWelcomeMessageChange=1",
         [&] { return h.host.values.welcomeMessage == "<script>x()</script>"; }},
        {"POST", "/AdminDedAzaZer.htm", "VP1=x&VP2=x&VPChange=1",
         [&] { return h.host.values.passwords.view == "x"; }},
    };
    int refused = 0;
    for (const auto& origin : origins) {
        for (const auto& command : commands) {
            // Cleared before each exchange so acted() looks at this request's effect alone.
            h.host.calls.clear();
            h.host.values.caption.clear();
            h.host.values.welcomeMessage.clear();
            h.host.values.passwords.view.clear();
            const QByteArray response =
                Exchange(Request(command.method, command.target,
                                 origin.headers + "Cookie: AP=boss\r\n", command.body));
            EXPECT_EQ(command.acted(), origin.acted)
                << origin.what << ": " << command.method.data() << " " << command.target.data()
                << " " << command.body.data();
            // The page is served all the same.
            EXPECT_TRUE(response.startsWith("HTTP/1.0 200 OK\r\n")) << origin.what;
            if (command.target.startsWith("/AdminDedAzaZer.htm")) {
                // Only the administration targets have a page to check here.
                EXPECT_EQ(Classify(response), Served::AdminPage) << origin.what;
            }
            // 8 of the 13 origin rows are refused, each with 5 commands, so the count reaches 40.
            if (!origin.acted)
                ++refused;
        }
    }
    // The server counts each refused command once and none of the allowed ones.
    EXPECT_EQ(h.server->State().crossSiteCommandsRefused, refused);
}

TEST_F(ServerAccessTest, WithoutAnAdministratorPasswordOnlyThisMachineAdministers) {
    // A peer beyond this machine, named through the server's seam: no traffic leaves it.
    h.server->SetPeerAddressOverride("192.0.2.7");
    // No password set and a peer beyond this machine: the log-in page comes back, telling that
    // none is set.
    const QByteArray logIn = Exchange(Request("GET", "/AdminDedAzaZer.htm"));
    EXPECT_EQ(Classify(logIn), Served::AdminLogIn);
    EXPECT_TRUE(BodyOf(logIn).contains("No administrator password is set")) << logIn.data();
    // Each way in must be ignored: a stop and TS=on by GET, a viewer password change by POST, and
    // a caption change posted with an empty AP.
    Exchange(Request("GET", "/index.htm?WCBC=stop&TS=on"));
    Exchange(Request("POST", "/AdminDedAzaZer.htm", {}, "VP1=x&VP2=x&VPChange=1"));
    Exchange(Request("POST", "/AdminDedAzaZer.htm", {}, "AP=&VidCap=x&VidCapChange=1"));
    // Nothing reached the host: no call, no date stamp, no password, no caption.
    EXPECT_TRUE(h.host.calls.isEmpty());
    EXPECT_FALSE(h.host.dateStamp);
    EXPECT_TRUE(h.host.values.passwords.view.isEmpty());
    EXPECT_TRUE(h.host.values.caption.isEmpty());
    // Viewers from there are served as before.
    EXPECT_EQ(Classify(Exchange(Request("GET", "/"))), Served::ViewerPage);
    EXPECT_EQ(Classify(Exchange(Request("GET", "/DedAzaZerImage1.jpg"))), Served::Picture);

    // With a password set, the other machine logs in with it.
    h.host.values.passwords.admin = "Boss";
    // The remote peer with the right password, in small letters, logs in and its stop reaches the
    // host.
    const QByteArray admin =
        Exchange(Request("GET", "/AdminDedAzaZer.htm?WCBC=stop", "Cookie: AP=boss\r\n"));
    EXPECT_EQ(Classify(admin), Served::AdminPage);
    EXPECT_EQ(h.host.calls, QStringList{"stop"});
    // Once a password is set, the log-in page no longer says none is.
    EXPECT_FALSE(BodyOf(Exchange(Request("GET", "/AdminDedAzaZer.htm")))
                     .contains("No administrator password is set"));

    // This machine, on any of its loopback addresses, needs none.
    h.host.values.passwords.admin.clear();
    h.host.calls.clear();
    // The empty override lets the real source address count again.
    h.server->SetPeerAddressOverride({});
    // Two loopback addresses, each asking WCQ=h, which the host records as quality 85, hence two
    // calls.
    for (const char* from : {"127.0.0.1", "127.0.0.2"}) {
        EXPECT_EQ(Classify(Exchange(Request("GET", "/AdminDedAzaZer.htm?WCQ=h"),
                                    QHostAddress(QString(from)))),
                  Served::AdminPage)
            << from;
    }
    EXPECT_EQ(h.host.calls, QStringList({"quality 85", "quality 85"}));
}

// X-Forwarded-For names the client only when the server listens on loopback behind a proxy
// (--listen 127.0.0.1); on every address anybody may write it, and the peer counts.
TEST(ServerForwardedFor, NamesTheClientOnlyBehindAProxy) {
    // Sent in both runs; only the proxy setup may take it as the client.
    const QByteArray forged = "X-Forwarded-For: 203.0.113.9\r\n";
    for (const bool behindProxy : {false, true}) {
        ovtest::ServerHarness h;
        // Listening on every IPv4 address means no proxy; otherwise the harness listens on
        // loopback, the proxy case.
        if (!behindProxy)
            h.server->SetListenAddress(QHostAddress::AnyIPv4);
        ASSERT_TRUE(WriteAll(h.WebRootFile("DedAzaZerImage1.jpg"), kPicture));
        ASSERT_TRUE(h.Start());
        const QByteArray picture =
            RawExchange(h.port, {Request("GET", "/DedAzaZerImage1.jpg", forged)});
        // The picture needs no password, so it is served either way.
        EXPECT_EQ(BodyOf(picture), kPicture);
        const QByteArray admin =
            RawExchange(h.port, {Request("GET", "/AdminDedAzaZer.htm?WCQ=h", forged)});
        // Behind the proxy the named client is another machine, which gets the log-in page and
        // runs no command while no administrator password is set; otherwise the real loopback peer
        // counts and its WCQ=h runs.
        EXPECT_EQ(Classify(admin), behindProxy ? Served::AdminLogIn : Served::AdminPage)
            << behindProxy;
        EXPECT_EQ(h.host.calls, behindProxy ? QStringList() : QStringList{"quality 85"});
        // The viewer list starts with whichever address counted as the client.
        EXPECT_TRUE(
            h.server->WebCamViewers().startsWith(behindProxy ? "203.0.113.9," : "127.0.0.1,"))
            << h.server->WebCamViewers().toStdString();
    }
}

// Behind the proxy each client it names has a budget of its own; the proxy's address has none
// to lose.
TEST(ServerForwardedFor, EachForwardedClientHasItsOwnPasswordBudget) {
    ovtest::ServerHarness h;
    h.host.values.passwords = {"Secret", "Boss"};
    ASSERT_TRUE(h.Start());
    // Every log-in comes from the same loopback peer, the proxy, naming its client in
    // X-Forwarded-For.
    const auto logIn = [&h](const QByteArray& client, const QByteArray& password) {
        return Classify(RawExchange(
            h.port, {Request("POST", "/AdminDedAzaZer.htm", "X-Forwarded-For: " + client + "\r\n",
                             "AP=" + password)}));
    };
    // The forwarded client spends its whole budget on wrong guesses, after which even the right
    // password is refused for it.
    for (int i = 0; i < ov::PasswordBudget::kMaxWrong; ++i)
        EXPECT_EQ(logIn("203.0.113.9", "guess" + QByteArray::number(i)), Served::AdminLogIn);
    EXPECT_EQ(logIn("203.0.113.9", "boss"), Served::AdminLogIn);
    // Another forwarded client, and one naming loopback, still log in with the right password.
    EXPECT_EQ(logIn("203.0.113.10", "boss"), Served::AdminPage);
    EXPECT_EQ(logIn("127.0.0.1", "boss"), Served::AdminPage);
}

TEST_F(ServerAccessTest, TenWrongPasswordsLockTheAddressForTenMinutes) {
    h.host.values.passwords = {"Secret", "Boss"};
    const QHostAddress guesser("127.0.0.1");
    const QHostAddress other("127.0.0.2");
    // A token given before the guessing keeps working for its browser.
    const QByteArray token =
        CookieToken(Exchange(Request("POST", "/index.htm", {}, "VP=secret"), guesser), "VP");
    ASSERT_TRUE(ov::SessionTokens::LooksLikeToken(token));

    // kMaxWrong wrong administrator passwords from one address; each still gets the log-in page
    // with 200 OK.
    for (int i = 0; i < ov::PasswordBudget::kMaxWrong; ++i) {
        const QByteArray body = "AP=guess" + QByteArray::number(i);
        const QByteArray wrong =
            Exchange(Request("POST", "/AdminDedAzaZer.htm", {}, body), guesser);
        EXPECT_TRUE(wrong.startsWith("HTTP/1.0 200 OK\r\n"));
        EXPECT_EQ(Classify(wrong), Served::AdminLogIn) << i;
    }
    // Locked: the right password, posted or as a cookie, is not even compared.
    EXPECT_EQ(Classify(Exchange(Request("POST", "/AdminDedAzaZer.htm", {}, "AP=Boss"), guesser)),
              Served::AdminLogIn);
    EXPECT_EQ(
        Classify(Exchange(Request("GET", "/AdminDedAzaZer.htm", "Cookie: AP=Boss\r\n"), guesser)),
        Served::AdminLogIn);
    // The lock covers the viewer password too: a correct one in a cookie gets the viewer log-in.
    EXPECT_EQ(Classify(Exchange(Request("GET", "/", "Cookie: VP=Secret\r\n"), guesser)),
              Served::ViewerLogIn);
    // A token is no password and is still honoured for the locked address.
    EXPECT_EQ(Classify(Exchange(Request("GET", "/", "Cookie: VP=" + token + "\r\n"), guesser)),
              Served::ViewerPage);
    // Another address is not affected.
    EXPECT_EQ(Classify(Exchange(Request("POST", "/AdminDedAzaZer.htm", {}, "AP=boss"), other)),
              Served::AdminPage);

    // The clock stood still during the guesses; one second short of ten minutes the lock holds.
    h.now = h.now.addSecs(10 * 60 - 1);
    EXPECT_EQ(Classify(Exchange(Request("POST", "/AdminDedAzaZer.htm", {}, "AP=Boss"), guesser)),
              Served::AdminLogIn);
    // At exactly 600 seconds the lock is lifted.
    h.now = h.now.addSecs(1);
    EXPECT_EQ(Classify(Exchange(Request("POST", "/AdminDedAzaZer.htm", {}, "AP=Boss"), guesser)),
              Served::AdminPage);
}

TEST_F(ServerAccessTest, AChangedPasswordEndsItsTokens) {
    h.host.values.passwords.view = "Secret";
    // Posting the viewer password to / draws a token in the VP cookie.
    const QByteArray vp = CookieToken(Exchange(Request("POST", "/", {}, "VP=secret")), "VP");
    ASSERT_TRUE(ov::SessionTokens::LooksLikeToken(vp));
    const QByteArray withToken = "Cookie: VP=" + vp + "\r\n";
    EXPECT_EQ(Classify(Exchange(Request("GET", "/DedAzaZerImage1.jpg", withToken))),
              Served::Picture);

    // Changed through the remote control, as an administrator of this machine does.
    Exchange(Request("POST", "/AdminDedAzaZer.htm", {}, "VP1=Next&VP2=Next&VPChange=1"));
    ASSERT_EQ(h.host.values.passwords.view, "Next");
    // The old token now fails: the viewer page asks to log in and the picture is withheld, a body
    // Classify takes for the viewer page.
    EXPECT_EQ(Classify(Exchange(Request("GET", "/", withToken))), Served::ViewerLogIn);
    EXPECT_EQ(Classify(Exchange(Request("GET", "/DedAzaZerImage1.jpg", withToken))),
              Served::ViewerPage);
    // The new password, in any letter case, opens the viewer page.
    EXPECT_EQ(Classify(Exchange(Request("GET", "/", "Cookie: VP=next\r\n"))), Served::ViewerPage);
}

TEST_F(ServerAccessTest, NoOfferedByteReachesAHeader) {
    h.host.values.passwords = {"Secret", "Boss"};
    // Control bytes, DEL and a byte above 0x7F, none of which may appear in a header.
    const QByteArray raw("\x00\x01\x0B\x7F\xFF", 5);
    // Raw bytes as whole passwords, after the right passwords, in a header of their own, and a
    // %-escaped line break that would add a Set-Cookie if decoded into a header.
    const QByteArray offers[] = {
        "Cookie: VP=" + raw + "; AP=" + raw + "\r\n",
        "Cookie: VP=secret" + raw + "; AP=boss" + raw + "\r\n",
        "Cookie: VP=Secret; AP=Boss\r\nX: " + raw + "\r\n",
        "Cookie: VP=%0D%0ASet-Cookie:%20x=1\r\n",
    };
    for (const QByteArray& offer : offers) {
        const QByteArray header = HeaderOf(Exchange(Request("GET", "/", offer)));
        ASSERT_TRUE(header.startsWith("HTTP/1.0 200 OK\r\n"));
        // Lowercased, so no spelling of the viewer password may be echoed.
        EXPECT_FALSE(header.toLower().contains("secret"));
        EXPECT_FALSE(header.contains("x=1"));
        for (const QByteArray& line : header.split('\n')) {
            // Every header byte, once the CR of CRLF is cut, must be printable ASCII from 0x20 to
            // 0x7E.
            for (const char c : line.endsWith('\r') ? line.chopped(1) : line)
                EXPECT_TRUE(c >= 0x20 && c <= 0x7E)
                    << "byte " << int(static_cast<unsigned char>(c)) << " in " << line.data();
        }
    }
}

TEST_F(ServerAccessTest, HeadSendsTheHeaderAlone) {
    h.host.values.passwords.view = "Secret";
    const QByteArray targets[] = {"/", "/DedAzaZerImage1.jpg", "/AdminDedAzaZer.htm",
                                  "/nothere.htm", "/help.htm"};
    for (const QByteArray& target : targets) {
        for (const QByteArray& cookie : {QByteArray(), QByteArray("Cookie: VP=secret\r\n")}) {
            const QByteArray get = Exchange(Request("GET", target, cookie));
            const QByteArray head = Exchange(Request("HEAD", target, cookie));
            // A GET with a body shows that the matching HEAD really dropped one.
            ASSERT_FALSE(BodyOf(get).isEmpty()) << target.data();
            // Equal but for the token drawn for each response.
            QByteArray expected = HeaderOf(get);
            const QByteArray token = CookieToken(get, "VP");
            if (!token.isEmpty())
                expected.replace(token, CookieToken(head, "VP"));
            EXPECT_EQ(head, expected) << target.data() << " " << cookie.data();
        }
    }
    // Other methods are answered as GET.
    EXPECT_EQ(BodyOf(Exchange(Request("PUT", "/help.htm"))),
              BodyOf(Exchange(Request("GET", "/help.htm"))));
}

} // namespace
