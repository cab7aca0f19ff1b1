/*
 * Checks the first two steps of serving. RequestCollector gathers pieces until the header and a
 * body of the declared Content-Length have arrived, or a limit or a bad length ends it.
 * ParseRequest then reads one collected request into RequestValues. The parse tests cover the
 * request line's path and query, headers read only above the blank line, query commands by exact
 * name, credentials from cookies and then the form, and form fields decoded from the last line.
 */
#include "server/HttpRequest.h"
#include "server/RequestCollector.h"

#include <gtest/gtest.h>

namespace {

using Status = ov::RequestCollector::Status;

// Feeds the pieces in order and returns the status after each.
std::vector<Status> FeedAll(ov::RequestCollector& collector,
                            const std::vector<QByteArray>& pieces) {
    std::vector<Status> seen;
    for (const QByteArray& piece : pieces)
        seen.push_back(collector.Feed(piece));
    return seen;
}

// Each case feeds a new collector. Complete comes once the blank line is in and, for a POST, the
// Content-Length bytes after it. Request() returns the header plus exactly that many bytes, so
// "EXTRA" is cut off. Once complete, later pieces change neither status nor request. The
// Content-Length name matches in any case, blanks around its value are allowed, and a repeated
// equal length is accepted.
TEST(RequestCollector, CompletesOnlyWhenHeaderAndBodyHaveArrived) {
    struct Case {
        const char* what;
        std::vector<QByteArray> pieces;
        std::vector<Status> statuses;
        QByteArray request;
    };
    const QByteArray post = "POST /index.htm HTTP/1.0\r\nContent-Length: 9\r\n\r\n";
    const Case cases[] = {
        {"one piece", {"GET / HTTP/1.0\r\n\r\n"}, {Status::Complete}, "GET / HTTP/1.0\r\n\r\n"},
        {"header split",
         {"GET / HT", "TP/1.0\r\n", "\r\n"},
         {Status::Incomplete, Status::Incomplete, Status::Complete},
         "GET / HTTP/1.0\r\n\r\n"},
        {"body apart",
         {post, "VP=secret"},
         {Status::Incomplete, Status::Complete},
         post + "VP=secret"},
        {"body in three",
         {post + "VP", "=se", "cret"},
         {Status::Incomplete, Status::Incomplete, Status::Complete},
         post + "VP=secret"},
        {"bytes after the body", {post + "VP=secretEXTRA"}, {Status::Complete}, post + "VP=secret"},
        {"bare line feeds",
         {"GET /a HTTP/1.0\nHost: x\n\n"},
         {Status::Complete},
         "GET /a HTTP/1.0\nHost: x\n\n"},
        {"name in any case",
         {"POST / HTTP/1.0\r\ncontent-LENGTH:  2 \r\n\r\n", "ab"},
         {Status::Incomplete, Status::Complete},
         "POST / HTTP/1.0\r\ncontent-LENGTH:  2 \r\n\r\nab"},
        {"same length twice",
         {"POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx"},
         {Status::Complete},
         "POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx"},
        {"stays complete",
         {"GET / HTTP/1.0\r\n\r\n", "more"},
         {Status::Complete, Status::Complete},
         "GET / HTTP/1.0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        ov::RequestCollector collector;
        EXPECT_EQ(FeedAll(collector, c.pieces), c.statuses) << c.what;
        EXPECT_EQ(collector.Request(), c.request) << c.what;
    }
}

// A 17 KiB header is refused whether or not it has ended. A declared body over 1048576 bytes is
// refused before any of it arrives, and a length too large for any cap is TooLarge rather than
// Malformed. Digits mixed with letters, a sign, or two lengths that differ are Malformed. A body
// of exactly 1048576 bytes just waits.
TEST(RequestCollector, RefusesOversizedAndMalformedRequests) {
    const QByteArray bigHeader = "GET / HTTP/1.0\r\nX: " + QByteArray(17 * 1024, 'a');
    const struct {
        const char* what;
        QByteArray data;
        Status status;
    } cases[] = {
        {"header never ends", bigHeader, Status::TooLarge},
        {"header ends past the cap", bigHeader + "\r\n\r\n", Status::TooLarge},
        {"body past the cap", "POST / HTTP/1.0\r\nContent-Length: 1048577\r\n\r\n",
         Status::TooLarge},
        {"absurd length", "POST / HTTP/1.0\r\nContent-Length: 99999999999999\r\n\r\n",
         Status::TooLarge},
        {"length no number", "POST / HTTP/1.0\r\nContent-Length: 12a\r\n\r\n", Status::Malformed},
        {"negative length", "POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\n", Status::Malformed},
        {"lengths disagree", "POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         Status::Malformed},
        {"body at the cap waits", "POST / HTTP/1.0\r\nContent-Length: 1048576\r\n\r\n",
         Status::Incomplete},
    };
    for (const auto& c : cases) {
        ov::RequestCollector collector;
        EXPECT_EQ(collector.Feed(c.data), c.status) << c.what;
        // Only a waiting collector may hold data; every refusal leaves Request() empty.
        EXPECT_TRUE(c.status == Status::Incomplete || collector.Request().isEmpty()) << c.what;
    }

    // A header just under the cap is still served.
    ov::RequestCollector collector;
    // 19 bytes of request line and name, 16354 bytes of filler and the 4-byte end make 16377
    // bytes. The ASSERT_LE checks this is within kMaxHeaderBytes before feeding.
    const QByteArray header =
        "GET / HTTP/1.0\r\nX: " + QByteArray(16 * 1024 - 30, 'a') + "\r\n\r\n";
    ASSERT_LE(header.size(), ov::RequestCollector::kMaxHeaderBytes);
    EXPECT_EQ(collector.Feed(header), Status::Complete);
}

// Reset drops the completed request, so the next pieces start a new one instead of being appended
// to it.
TEST(RequestCollector, ResetStartsANewRequest) {
    ov::RequestCollector collector;
    collector.Feed("GET /a HTTP/1.0\r\n\r\n");
    collector.Reset();
    EXPECT_EQ(collector.Feed("GET /b HT"), Status::Incomplete);
    EXPECT_EQ(collector.Feed("TP/1.0\r\n\r\n"), Status::Complete);
    EXPECT_EQ(collector.Request(), "GET /b HTTP/1.0\r\n\r\n");
}

// The path runs from after the first '/' to the next space, and only one slash is removed:
// "//etc/passwd" keeps one and "../x" stays as it is. The query is everything after the first '?',
// later ones included. With no second space, path and query are empty.
TEST(ParseRequest, RequestLinePathAndQuery) {
    const struct {
        QByteArray data;
        const char* path;
        const char* query;
    } cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", "", ""},
        {"GET /index.htm?WCQ=l HTTP/1.0\r\n\r\n", "index.htm", "WCQ=l"},
        {"HEAD /index.htm HTTP/1.0\r\n\r\n", "index.htm", ""},
        {"GET /a/b.jpg?x=1?y HTTP/1.0\r\n\r\n", "a/b.jpg", "x=1?y"},
        {"GET /index.htm\r\n\r\n", "", ""}, // no second space: the default page
        {"GET //etc/passwd HTTP/1.0\r\n\r\n", "/etc/passwd", ""},
        {"GET /../x HTTP/1.0\r\n\r\n", "../x", ""},
    };
    for (const auto& c : cases) {
        const ov::RequestValues r = ov::ParseRequest(c.data);
        EXPECT_EQ(r.path, QByteArray(c.path)) << c.data.constData();
        EXPECT_EQ(r.query, QByteArray(c.query)) << c.data.constData();
        EXPECT_FALSE(r.isPost);
        EXPECT_EQ(r.isHead, c.data.startsWith("HEAD ")) << c.data.constData();
    }
}

// Header values are trimmed and names matched in any letter case. Of two Origin lines the first
// wins, and X-Referer is not taken for Referer. Lines after the blank line are body, so the second
// request finds no headers at all.
TEST(ParseRequest, OriginHeadersFromTheHeaderOnly) {
    const ov::RequestValues r =
        ov::ParseRequest("POST /AdminDedAzaZer.htm HTTP/1.1\r\nhost:  127.0.0.1:8080 \r\n"
                         "ORIGIN: http://evil.example\r\nX-Referer: http://x.example\r\n"
                         "Referer: http://evil.example/a\r\nSec-Fetch-Site: cross-site\r\n"
                         "Origin: http://second.example\r\nContent-Length: 30\r\n\r\n"
                         "Host: body\r\nSec-Fetch-Site: none");
    EXPECT_EQ(r.host, "127.0.0.1:8080");
    EXPECT_EQ(r.origin, "http://evil.example"); // the first
    EXPECT_EQ(r.referer, "http://evil.example/a");
    EXPECT_EQ(r.secFetchSite, "cross-site");

    const ov::RequestValues none =
        ov::ParseRequest("GET / HTTP/1.0\r\n\r\nHost: body\r\nOrigin: http://x\r\n");
    EXPECT_EQ(none.host, "");
    EXPECT_EQ(none.origin, "");
    EXPECT_EQ(none.secFetchSite, "");
}

// Query commands match only their exact, case-sensitive names. Their values are kept as given, so
// "Stop" is not lowered.
TEST(ParseRequest, QueryCommandsNeedTheirExactNames) {
    const ov::RequestValues r =
        ov::ParseRequest("GET /index.htm?WCQ=l&WCBC=Stop&TS=on HTTP/1.0\r\n\r\n");
    EXPECT_EQ(r.WCQ, "l");
    EXPECT_EQ(r.WCBC, "Stop");
    EXPECT_EQ(r.TS, "on");

    const ov::RequestValues lower = ov::ParseRequest("GET /?wcq=l&wcbc=stop HTTP/1.0\r\n\r\n");
    EXPECT_EQ(lower.WCQ, "");
    EXPECT_EQ(lower.WCBC, "");
}

// VP and AP come from Cookie lines in the header, in any name case and over several lines,
// percent-decoded. A posted field of the same name then replaces the cookie value, even with an
// empty one. "CAPTURE" holds "AP" yet is no AP field.
TEST(ParseRequest, CredentialsFromCookieThenForm) {
    const QByteArray cookie = "Cookie: Me3=True; VP=old; AP=adm\r\n";
    const auto post = [&](const QByteArray& body) {
        return "POST /index.htm HTTP/1.0\r\n" + cookie +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    const struct {
        const char* what;
        QByteArray data;
        const char* VP;
        const char* AP;
    } cases[] = {
        {"cookie", "GET / HTTP/1.0\r\n" + cookie + "\r\n", "old", "adm"},
        {"header name in any letter case", "GET / HTTP/1.0\r\ncookie: VP=old\r\n\r\n", "old", ""},
        {"cookies over two lines", "GET / HTTP/1.0\r\nCookie: VP=v\r\ncookie: AP=a\r\n\r\n", "v",
         "a"},
        {"a cookie line in the body is not read",
         "POST / HTTP/1.0\r\nContent-Length: 12\r\n\r\nCookie: AP=b", "", ""},
        {"cookie value decoded", "GET / HTTP/1.0\r\nCookie: VP=a%20b%3Bc\r\n\r\n", "a b;c", ""},
        {"empty cookie value", "GET / HTTP/1.0\r\nCookie: VP=; AP=x\r\n\r\n", "", "x"},
        {"cookie as last line", "GET / HTTP/1.0\r\nCookie: VP=last", "last", ""},
        {"form replaces cookie", post("VP=new"), "new", "adm"},
        {"form empties cookie", post("VP="), "", "adm"},
        {"form without VP keeps cookie", post("VPChange=1&VP1=a&VP2=a"), "old", "adm"},
        {"a value holding AP keeps cookie", post("VidCap=CAPTURE&VidCapChange=1"), "old", "adm"},
        {"form posted with blanks", post("AP=my+word"), "old", "my word"},
    };
    // The Posted flags are expected exactly when the body starts with the field, because every
    // body here that posts VP or AP starts with it.
    for (const auto& c : cases) {
        const ov::RequestValues r = ov::ParseRequest(c.data);
        EXPECT_EQ(r.VP, QByteArray(c.VP)) << c.what;
        EXPECT_EQ(r.AP, QByteArray(c.AP)) << c.what;
        // Posted: the form carries the field.
        EXPECT_EQ(r.VPPosted, c.data.contains("\r\n\r\nVP=")) << c.what;
        EXPECT_EQ(r.APPosted, c.data.contains("\r\n\r\nAP=")) << c.what;
    }
}

// The body is the request's last line, so its trailing CRLF stays out of the values. '+' becomes a
// space and %XX escapes are decoded. The method matches in any case: "post" sets isPost.
TEST(ParseRequest, FormFieldsAreDecodedFromTheLastLine) {
    const QByteArray body = "VidCap=Hello%2C+World%21&VidCapChange=1&WCSpeed=2.5&WCSpeedChange=1"
                            "&VPChange=1&VP1=a+b&VP2=a+b&WebCam=1&WebCamChange=1"
                            "&WCWelcomeMessage=%3Cb%3EHi%3C%2Fb%3E+100%25&WCWelcomeMessageChange=1";
    const ov::RequestValues r =
        ov::ParseRequest("post /AdminDedAzaZer.htm HTTP/1.0\r\nHost: x\r\n\r\n" + body + "\r\n");
    EXPECT_TRUE(r.isPost);
    EXPECT_EQ(r.path, "AdminDedAzaZer.htm");
    EXPECT_EQ(r.VidCap, "Hello, World!");
    EXPECT_EQ(r.VidCapChange, "1");
    EXPECT_EQ(r.WCSpeed, "2.5");
    EXPECT_EQ(r.WCSpeedChange, "1");
    EXPECT_EQ(r.VPChange, "1");
    EXPECT_EQ(r.VP1, "a b");
    EXPECT_EQ(r.VP2, "a b");
    EXPECT_EQ(r.WebCam, "1");
    EXPECT_EQ(r.WebCamChange, "1");
    EXPECT_EQ(r.WCWelcomeMessage, "<b>Hi</b> 100%");
    EXPECT_EQ(r.WCWelcomeMessageChange, "1");
}

// For a POST the path runs from index 6, just after "POST /", up to the next space, and no query
// is split off. A request too short to reach index 6 gives an empty path.
TEST(ParseRequest, PostedPathIsTakenFromTheSeventhCharacter) {
    const struct {
        QByteArray data;
        const char* path;
    } cases[] = {
        {"POST /index.htm HTTP/1.0\r\n\r\n", "index.htm"},
        {"POST /a.htm?x=1 HTTP/1.0\r\n\r\n", "a.htm?x=1"}, // not split at "?"
        {"POST / HTTP/1.0\r\n\r\n", ""},
        {"POST", ""},             // no path at all: ignored
        {"POST  x HTTP/1.0", ""}, // the space comes too early: the request line's path stands
    };
    for (const auto& c : cases)
        EXPECT_EQ(ov::ParseRequest(c.data).path, QByteArray(c.path)) << c.data.constData();
}

} // namespace
