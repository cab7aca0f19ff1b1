// The server against real clients on 127.0.0.1: curl for the exact bytes and the cookie
// sequences, raw sockets where the timing of the bytes matters.

#include "ServerHarness.h"

#include "TestFiles.h"
#include "server/AccessRules.h"
#include "server/SessionTokens.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

using ovtest::BodyOf;
using ovtest::HeaderOf;
using ovtest::RawExchange;
using ovtest::ReadAll;
using ovtest::WriteAll;

// Header fills %1 and %2. Field order and the two spaces after "Set-Cookie:" are compared byte for
// byte, so expected responses must keep them exactly.
const QByteArray kPageHeader = "HTTP/1.0 200 OK\r\n"
                               "Content-Length: %1\r\n"
                               "Content-Type: %2\r\n"
                               "Server: Orvanta DedAza Zer1.2\r\n"
                               "Set-Cookie:  Me3=True; path=/\r\n";

// Extra cookie lines go before the single CRLF that ends the header. For example, Header(5,
// "text/html") gives "Content-Length: 5", the fixed lines, and then the blank line.
QByteArray Header(qsizetype length, const char* type, const QByteArray& cookies = {}) {
    return QString::fromLatin1(kPageHeader).arg(length).arg(type).toLatin1() + cookies + "\r\n";
}

// Binary content, NUL bytes included.
template <std::size_t N> QByteArray Bytes(const char (&text)[N]) {
    // N counts the literal's terminating NUL, so N - 1 keeps every byte, embedded NULs included; a
    // plain const char* constructor would stop at the first NUL.
    return QByteArray(text, N - 1);
}

// A picture that holds the texts a page substitution would change.
const QByteArray kPicture = Bytes("\xFF\xD8\xFF\xE0 $ip </body> #VidCap# \x00\x01\xFF\xD9");

// Each test gets a fresh harness, and with it a new temporary folder, server and port.
class ServerHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The picture is written before Start so the very first request finds it.
        ASSERT_TRUE(WriteAll(h.WebRootFile("DedAzaZerImage1.jpg"), kPicture));
        // On failure the recorded message texts are printed, since the server's port errors appear
        // there.
        ASSERT_TRUE(h.Start()) << h.messages.texts.join(" ").toStdString();
    }
    // -i makes curl print the status line and header, so results can be compared with Header(...)
    // plus a body.
    QByteArray Get(const QString& path, const QStringList& more = {}) {
        return h.Curl(QStringList{"-i"} + more + QStringList{h.Url(path)});
    }
    QByteArray Post(const QString& path, const QByteArray& body, const QStringList& more = {}) {
        // --data-binary sends the body exactly as given and makes curl use POST.
        return h.Curl(QStringList{"-i", "--data-binary", QString::fromLatin1(body)} + more +
                      QStringList{h.Url(path)});
    }
    // Reads the installed page file from disk, for comparing with what the server sends.
    QByteArray ServedPage(const QString& name) { return ReadAll(h.WebRootFile(name)); }

    ovtest::ServerHarness h;
};

TEST_F(ServerHttpTest, PagesArePictureAndAppletFilesAreSentByteForByte) {
    h.host.values.broadcastInterval_ms = 1500;
    h.host.values.caption = "Cap & Co";
    ASSERT_TRUE(WriteAll(h.WebRootFile("t.htm"),
                          "<p>#broadcastrate#|#WCSpeed#|#VidCap#|#ImageWidth#x#ImageHeight#|$ip|"
                          "#vidcap#</p></body>"));
    const QByteArray page = "<p>1500|1.5|Cap &amp; Co|320x240|127.0.0.1|#vidcap#</p>"
                            "<p>(c)</p>\r\n</body>";
    EXPECT_EQ(Get("t.htm"), Header(page.size(), "text/html") + page);

    EXPECT_EQ(Get("DedAzaZerImage1.jpg"), Header(kPicture.size(), "image/jpeg") + kPicture);

    const QByteArray applet = Bytes("\xCA\xFE\xBA\xBE\x00 $ip </body>");
    ASSERT_TRUE(WriteAll(h.WebRootFile("JViewer.class"), applet));
    // The .class file gets its own header layout with Accept-Ranges. Its length of 17 is four
    // bytes, one NUL and the 12 bytes of " $ip </body>".
    EXPECT_EQ(Get("JViewer.class"), "HTTP/1.0 200 OK\r\n"
                                    "Server: Orvanta DedAza Zer1.2\r\n"
                                    "Content-Type: application/octet-stream\r\n"
                                    "Accept-Ranges: bytes\r\n"
                                    "Content-Length: 17\r\n"
                                    "\r\n" +
                                        applet);

    // A picture whose point comes too early is sent as a page type, but still not substituted.
    ASSERT_TRUE(WriteAll(h.WebRootFile("a.jpg"), kPicture));
    EXPECT_EQ(Get("a.jpg"), Header(kPicture.size(), "text/html") + kPicture);
}

// Without a path the default page is served, with the applet frames filled in from the image name
// and the 1000 ms interval set by the harness.
TEST_F(ServerHttpTest, DefaultPageNotFoundPageAndHead) {
    const QByteArray index = Get("");
    EXPECT_TRUE(index.startsWith("HTTP/1.0 200 OK\r\nContent-Length: ")) << index.left(200).data();
    EXPECT_TRUE(BodyOf(index).contains("<div class=\"live\" id=\"live\"></div>"));
    EXPECT_TRUE(BodyOf(index).contains(
        "<param name=image value=\"DedAzaZerImage1.jpg\">\r\n<param name=rate value=\"1000\">"));
    // The frame placeholder must be replaced, not left in the page.
    EXPECT_FALSE(BodyOf(index).contains("#AppletFramesInsert#"));
    EXPECT_TRUE(BodyOf(index).endsWith("<p>(c)</p>\r\n</body>\n</html>\n"));

    const QByteArray notFound = ServedPage("404.htm").replace("</body>", "<p>(c)</p>\r\n</body>");
    EXPECT_EQ(Get("nothere.htm"), Header(notFound.size(), "text/html") + notFound);

    // HEAD: the same status and header, no body.
    const QByteArray head = RawExchange(h.port, {"HEAD /index.htm HTTP/1.0\r\n\r\n"});
    // HEAD must return exactly the header of the GET, Content-Length included, and nothing after
    // it.
    EXPECT_EQ(head, HeaderOf(index));
    // A request line with no HTTP version still receives the same default page.
    const QByteArray noVersion = RawExchange(h.port, {"GET /\r\n\r\n"});
    EXPECT_EQ(BodyOf(noVersion), BodyOf(index));
}

TEST_F(ServerHttpTest, ViewerLogInWithCookies) {
    h.host.values.passwords.view = "Secret";
    const QString jar = h.dir.filePath("viewer.jar");
    const QStringList cookies{"-b", jar, "-c", jar};
    const QByteArray logIn =
        ServedPage("ViewPassword.htm").replace("</body>", "<p>(c)</p>\r\n</body>");

    // Without the cookie the viewer page is the log-in page, and the picture the viewer page.
    EXPECT_EQ(Get("", cookies), Header(logIn.size(), "text/html") + logIn);
    // A locked picture request is answered with the viewer page as text/html, and it counts no
    // viewer.
    const QByteArray locked = Get("DedAzaZerImage1.jpg", cookies);
    EXPECT_TRUE(HeaderOf(locked).contains("Content-Type: text/html\r\n"));
    EXPECT_TRUE(BodyOf(locked).contains("id=\"live\""));
    EXPECT_EQ(h.server->ViewersTotal(), 0);

    // A wrong password: the log-in page again, with no cookie (nothing was proven).
    const QByteArray wrong = Post("index.htm", "VP=nope", cookies);
    // A wrong password still gets status 200, with the log-in page as the body.
    EXPECT_TRUE(wrong.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_FALSE(HeaderOf(wrong).contains("Set-Cookie: VP="));
    EXPECT_EQ(BodyOf(wrong), logIn);

    // The right one, in any letter case: the viewer page, and a cookie for a day that holds a
    // token, never the password.
    const QByteArray right = Post("index.htm", "VP=sECRET", cookies);
    // The expiry is computed from the harness clock, so it matches the date the server writes.
    const QByteArray expiry = ov::CookieExpiry(h.now);
    const QByteArray header = HeaderOf(right);
    const QByteArray tail = "; expires=" + expiry + "; path=/; HttpOnly; SameSite=Lax\r\n\r\n";
    ASSERT_TRUE(header.endsWith(tail)) << header.data();
    const qsizetype at = header.lastIndexOf("Set-Cookie: VP=");
    ASSERT_GE(at, 0);
    // The token lies between "Set-Cookie: VP=" (15 characters) and the tail, so its length is the
    // header size minus the tail size minus the match position minus 15.
    const QByteArray token = header.mid(at + 15, header.size() - tail.size() - at - 15);
    EXPECT_TRUE(ov::SessionTokens::LooksLikeToken(token)) << token.data();
    // Lower-casing the whole response catches the password in any letter case.
    EXPECT_FALSE(right.toLower().contains("secret"));
    EXPECT_TRUE(BodyOf(right).contains("id=\"live\""));

    // The browser sends the cookie back: page and picture are served and the cookie renewed.
    const QByteArray again = Get("", cookies);
    EXPECT_TRUE(BodyOf(again).contains("id=\"live\""));
    // Renewal keeps the same token and writes a new expiry.
    EXPECT_TRUE(HeaderOf(again).contains("Set-Cookie: VP=" + token + "; expires="));
    const QByteArray picture = Get("DedAzaZerImage1.jpg", cookies);
    EXPECT_TRUE(HeaderOf(picture).contains("Content-Type: image/jpeg\r\n"));
    EXPECT_EQ(BodyOf(picture), kPicture);
    // Only the served picture counts a viewer, which brings the total to 1.
    EXPECT_EQ(h.server->ViewersTotal(), 1);

    // A changed password sends the old cookie back to the log-in page.
    h.host.values.passwords.view = "Other";
    // Changing the password makes earlier tokens stop working.
    EXPECT_EQ(BodyOf(Get("", cookies)), logIn);
}

TEST_F(ServerHttpTest, AdministratorLogInGuardsTheRemoteControl) {
    h.host.values.passwords.admin = "Boss";
    const QString jar = h.dir.filePath("admin.jar");
    const QStringList cookies{"-b", jar, "-c", jar};

    // Without the admin cookie these query commands must change nothing.
    Get("index.htm?WCBC=stop&WCQ=l&TS=on", cookies);
    EXPECT_TRUE(h.host.calls.isEmpty());
    EXPECT_FALSE(h.host.dateStamp);
    const QByteArray logIn = Get("AdminDedAzaZer.htm", cookies);
    EXPECT_TRUE(BodyOf(logIn).contains("name=\"AP\"")) << logIn.left(300).data();

    const QByteArray admin = Post("AdminDedAzaZer.htm", "AP=boss", cookies);
    EXPECT_TRUE(HeaderOf(admin).contains("Set-Cookie: AP=")) << HeaderOf(admin).data();
    // The admin cookie is SameSite=Strict, unlike the viewer cookie's Lax.
    EXPECT_TRUE(HeaderOf(admin).contains("; path=/; HttpOnly; SameSite=Strict\r\n"));
    EXPECT_FALSE(HeaderOf(admin).toLower().contains("boss"));
    // The admin page lists the sources by index, so the second name has value 1.
    EXPECT_TRUE(BodyOf(admin).contains("<option value=\"1\">Test pattern</option>"));

    Get("index.htm?WCBC=stop&WCQ=l&TS=on", cookies);
    // Quality is applied before the broadcast command, even though WCBC comes first in the query.
    EXPECT_EQ(h.host.calls, QStringList({"quality 25", "stop"}));
    EXPECT_TRUE(h.host.dateStamp);
    // The page written in lower case is not found here (a file system that tells letter case).
    EXPECT_FALSE(BodyOf(Get("admindedazazer.htm")).contains("name=\"AP\""));
}

TEST_F(ServerHttpTest, RemoteControlByQuery) {
    // Values are matched in any letter case, but names only in upper case. Unknown values do
    // nothing, and when both names are given, quality is applied before the broadcast command.
    const std::pair<const char*, QStringList> cases[] = {
        {"WCQ=l", {"quality 25"}},
        {"WCQ=H", {"quality 85"}},
        {"WCBC=start", {"start"}},
        {"WCBC=Pause", {"pause"}},
        {"WCBC=STOP&WCQ=h", {"quality 85", "stop"}},
        {"WCQ=x&WCBC=go", {}},
        {"wcq=l&wcbc=stop", {}},
    };
    for (const auto& [query, calls] : cases) {
        h.host.calls.clear();
        Get(QStringLiteral("index.htm?") + query);
        EXPECT_EQ(h.host.calls, calls) << query;
    }
    // TS is honoured on any path, the picture and the bare root included.
    Get("DedAzaZerImage1.jpg?TS=on");
    EXPECT_TRUE(h.host.dateStamp);
    Get("?TS=OFF");
    EXPECT_FALSE(h.host.dateStamp);
}

TEST_F(ServerHttpTest, RemoteControlByForm) {
    // A form field takes effect only together with its matching *Change field, as the second post
    // without VidCapChange shows.
    const QByteArray page = Post("AdminDedAzaZer.htm", "VidCap=Hello%2C+World%21&VidCapChange=1");
    EXPECT_EQ(h.host.values.caption, "Hello, World!");
    EXPECT_TRUE(BodyOf(page).contains("value=\"Hello, World!\"")); // the page shows the change
    Post("AdminDedAzaZer.htm", "VidCap=ignored");
    EXPECT_EQ(h.host.values.caption, "Hello, World!");

    // The rate is given in seconds and turned into half-seconds for the slider: 2.5 s gives 5, and
    // 1.25 s gives 2.5, which rounds to the even 2. Results are held between 1 and 120 here, and
    // "3s" is read as 3. Malformed numbers, or a missing WCSpeedChange, send nothing.
    const std::pair<const char*, QStringList> rates[] = {
        {"WCSpeed=2.5&WCSpeedChange=1", {"slider 5"}},
        {"WCSpeed=1.25&WCSpeedChange=1", {"slider 2"}}, // 2.5 half-seconds: to the even 2
        {"WCSpeed=0.2&WCSpeedChange=1", {"slider 1"}},
        {"WCSpeed=61&WCSpeedChange=1", {"slider 120"}},
        {"WCSpeed=3s&WCSpeedChange=1", {"slider 6"}},
        {"WCSpeed=1.2.3&WCSpeedChange=1", {}},
        {"WCSpeed=abc&WCSpeedChange=1", {}},
        {"WCSpeed=5", {}},
    };
    for (const auto& [body, calls] : rates) {
        h.host.calls.clear();
        Post("AdminDedAzaZer.htm", body);
        EXPECT_EQ(h.host.calls, calls) << body;
    }

    // The view password changes only when both fields agree, and + in the form decodes to a space.
    Post("AdminDedAzaZer.htm", "VP1=new+pass&VP2=new+pass&VPChange=1");
    EXPECT_EQ(h.host.values.passwords.view, "new pass");
    Post("AdminDedAzaZer.htm", "VP1=one&VP2=two&VPChange=1");
    EXPECT_EQ(h.host.values.passwords.view, "new pass");
    // Cleared again so that later requests in this test are not answered with the log-in page.
    h.host.values.passwords.view.clear();

    // A source index outside the two listed sources is ignored.
    Post("AdminDedAzaZer.htm", "WebCam=1&WebCamChange=1");
    EXPECT_EQ(h.host.sourceIndex, 1);
    Post("AdminDedAzaZer.htm", "WebCam=7&WebCamChange=1");
    EXPECT_EQ(h.host.sourceIndex, 1);

    // Percent escapes decode as UTF-8, so %C3%A9 gives é and %25 gives %. The message is placed on
    // the page as decoded, tags included.
    Post("AdminDedAzaZer.htm",
         "WCWelcomeMessage=%3Cb%3EHi%3C%2Fb%3E+caf%C3%A9+100%25&WCWelcomeMessageChange=1");
    EXPECT_EQ(h.host.values.welcomeMessage, QString::fromUtf8("<b>Hi</b> café 100%"));
    EXPECT_TRUE(BodyOf(Get("index.htm")).contains("<b>Hi</b> caf\xC3\xA9 100%"));
}

// The header and the body go out as separate writes 300 ms apart, so the server must wait for the
// body length that Content-Length announces before it acts.
TEST_F(ServerHttpTest, FormBodyArrivingInALaterSegment) {
    const QByteArray body = "VidCap=Split+up&VidCapChange=1";
    const QByteArray header = "POST /AdminDedAzaZer.htm HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n";
    const QByteArray response = RawExchange(h.port, {header, body}, 300);
    EXPECT_EQ(h.host.values.caption, "Split up");
    const QByteArray served = BodyOf(response);
    // Content-Length must match the body actually sent, which already shows the new caption.
    EXPECT_TRUE(HeaderOf(response).contains("Content-Length: " + QByteArray::number(served.size()) +
                                            "\r\n"));
    EXPECT_TRUE(served.contains("value=\"Split up\""));

    // Header and body both in pieces.
    const QByteArray pieces = RawExchange(
        h.port, {header.left(10), header.mid(10, 30), header.mid(40), body.left(12), body.mid(12)},
        100);
    // Cutting the header at bytes 10 and 40 and the body at byte 12, with 100 ms between pieces,
    // must still yield a normal response and the same caption.
    EXPECT_TRUE(pieces.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(h.host.values.caption, "Split up");
}

TEST_F(ServerHttpTest, AFileLargerThanTheNetworkTakesAtOnceArrivesWhole) {
    // Twice the largest send buffer the system grows to: the response leaves in pieces as the
    // client reads, and the connection ends once the last piece has gone.
    QByteArray big(8 * 1024 * 1024, Qt::Uninitialized);
    // Byte i is i * 7 mod 251 (for i = 40, 280 - 251 = 29). The period of 251 makes misplaced or
    // repeated chunks of power-of-two size show up in the comparison.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    ASSERT_TRUE(WriteAll(h.WebRootFile("big.zip"), big));
    const QByteArray response = Get("big.zip");
    // The zip type is taken from the extension, and the length is the full 8 MiB.
    EXPECT_EQ(HeaderOf(response), Header(big.size(), "application/zip"));
    EXPECT_TRUE(BodyOf(response) == big) << "received " << BodyOf(response).size() << " bytes";
    // All three pool sockets must be closed again afterwards, which shows that the server ended
    // the connection after the last piece.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(h.server->Socket(i)->State(), ov::AsyncSocket::sckClosed) << i;
}

TEST_F(ServerHttpTest, OversizedRequestsAreClosedUnanswered) {
    const QByteArray longHeader = "GET / HTTP/1.0\r\nX-Long: " + QByteArray(17 * 1024, 'a');
    // A 17 KiB header line that never ends, a Content-Length of 2,000,000, and a non-numeric
    // Content-Length must each end the connection with no byte sent.
    EXPECT_EQ(RawExchange(h.port, {longHeader}), "");
    EXPECT_EQ(RawExchange(h.port, {"POST / HTTP/1.0\r\nContent-Length: 2000000\r\n\r\n"}), "");
    EXPECT_EQ(RawExchange(h.port, {"POST / HTTP/1.0\r\nContent-Length: x\r\n\r\n"}), "");
    // The server goes on serving.
    EXPECT_TRUE(RawExchange(h.port, {"GET / HTTP/1.0\r\n\r\n"}).startsWith("HTTP/1.0 200 OK"));
}

// Every path that could reach a file outside the web root, whether through dot segments, encoded
// or backslash separators, absolute paths, symbolic links or an embedded NUL, must get the
// not-found page for both GET and POST.
TEST_F(ServerHttpTest, NoPathLeavesTheWebRoot) {
    // The current time makes the secret text unique to this run.
    const QByteArray secret =
        "TOP-SECRET-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(WriteAll(h.dir.filePath("secret.txt"), secret));
    ASSERT_TRUE(QDir().mkpath(h.dir.filePath("private")));
    ASSERT_TRUE(WriteAll(h.dir.filePath("private/data.htm"), secret));
    // These links inside the web root point outside it, so following them would expose the secret.
    ASSERT_TRUE(QFile::link(h.dir.filePath("secret.txt"), h.WebRootFile("link.txt")));
    ASSERT_TRUE(QFile::link(h.dir.filePath("private"), h.WebRootFile("private")));
    ASSERT_TRUE(QDir().mkpath(h.WebRootFile("sub")));

    const QByteArray absolute = h.dir.filePath("secret.txt").toUtf8();
    const QByteArray payloads[] = {
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/..%2fsecret.txt",
        "/%2e%2e/secret.txt",
        "/..\\secret.txt",
        "/sub\\..\\..\\secret.txt",
        "/....//secret.txt",
        "/./../secret.txt",
        "/" + absolute,
        "//" + absolute,
        "/link.txt",
        "/private/data.htm",
        "/sub/../../private/data.htm",
        QByteArray("/secret.txt\0/../../secret.txt", 29),
        "/C:/secret.txt",
        "/file:" + absolute,
    };
    // The reference body comes through curl, while the payloads are sent raw so their paths reach
    // the server exactly as written.
    const QByteArray notFound = BodyOf(Get("nothere.htm"));
    for (const QByteArray& path : payloads) {
        for (const QByteArray& method : {QByteArray("GET "), QByteArray("POST ")}) {
            const QByteArray response = RawExchange(h.port, {method + path + " HTTP/1.0\r\n\r\n"});
            EXPECT_TRUE(response.startsWith("HTTP/1.0 200 OK\r\n")) << path.data();
            EXPECT_FALSE(response.contains(secret)) << method.data() << path.data();
            EXPECT_EQ(BodyOf(response), notFound) << method.data() << path.data();
        }
    }
    // --path-as-is stops curl from resolving the .. before sending.
    EXPECT_FALSE(h.Curl({"--path-as-is", h.Url("../secret.txt")}).contains(secret));
}

} // namespace
