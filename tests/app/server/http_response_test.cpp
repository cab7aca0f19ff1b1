/*
 * Checks the response helpers by their exact output: the content type a file name gets from the
 * text after its extension point, which names count as pages to be filled as templates, and the
 * byte-exact header built for a type, a length and cookie lines. Whole joins the built header to
 * the content, so each expectation reads as the full response a client receives. Applet files get
 * a shorter header.
 */
#include "server/HttpResponse.h"

#include <gtest/gtest.h>

namespace {

// The point used is the first one at index 3 or later. In "a.jpg" it sits at index 1, so no
// extension is found and text/html applies. "a.b.jpg" skips its point at index 1 and reads jpg. In
// "dir.x/pic.jpg" the point at index 3 gives the unknown "x/pic.jpg", which also falls to
// text/html.
TEST(ContentTypeFor, ExtensionFromTheFirstPointAtOrAfterTheFourthCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"index.htm", "text/html"},
        {"snap.jpg", "image/jpeg"},
        {"a.jpg", "text/html"}, // its point stands before the fourth character
        {"DedAzaZerImage1.JPG", "image/jpeg"},
        {"pic.gif", "image/gif"},
        {"x.gif", "text/html"},
        {"a.b.jpg", "image/jpeg"},
        {"ab.c.zip", "application/zip"},
        {"dir.x/pic.jpg", "text/html"},
        {"JViewer.class", "application/octet-stream"},
        {"viewer.jar", "application/octet-stream"},
        {"setup.exe", "application/exe"},
        {"clip.mpg", "movie/mpeg"},
        {"page.php", "text/html"},
        {"page.HTML", "text/html"},
        {"style.css", "text/html"},
        {"noextension", "text/html"},
        {"", "text/html"},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(ov::ContentTypeFor(path), QByteArray(type)) << path;
}

// Being a page is decided apart from the content type: style.css is served as text/html yet is no
// page, while names without a known extension, such as README, are pages.
TEST(IsPage, OnlyPagesAreTemplates) {
    const std::pair<const char*, bool> cases[] = {
        {"index.htm", true},      {"x.HTML", true},      {"a.php", true},
        {"README", true},         {"dir.d/plain", true}, {"DedAzaZerImage1.jpg", false},
        {"JViewer.class", false}, {"a.htm.jpg", false},  {"archive.zip", false},
        {"style.css", false},
    };
    for (const auto& [path, page] : cases)
        EXPECT_EQ(ov::IsPage(path), page) << path;
}

// The whole response: the header, then the content.
QByteArray Whole(const QByteArray& contentType, const QByteArray& content,
                 const QByteArray& cookieHeaders) {
    // The length passed is the content's byte count, so Content-Length matches exactly what
    // follows the blank line.
    return ov::BuildResponseHeader(contentType, content.size(), cookieHeaders) + content;
}

// Length comes before type, and the fixed Me3 line (with two spaces after the colon) always
// precedes the cookie lines passed in. The picture holds a zero byte, so it is built with an
// explicit length of 5.
TEST(BuildResponseHeader, PageAndPictureFormat) {
    EXPECT_EQ(Whole("text/html", "<p>hi</p>", ""), "HTTP/1.0 200 OK\r\n"
                                                               "Content-Length: 9\r\n"
                                                               "Content-Type: text/html\r\n"
                                                               "Server: Orvanta DedAza Zer1.2\r\n"
                                                               "Set-Cookie:  Me3=True; path=/\r\n"
                                                               "\r\n"
                                                               "<p>hi</p>");
    const QByteArray cookies = "Set-Cookie: VP=a; expires=x; path=/\r\n"
                               "Set-Cookie: AP=b; expires=x; path=/\r\n";
    EXPECT_EQ(Whole("image/jpeg", QByteArray("\xFF\xD8\0\xFF\xD9", 5), cookies),
              QByteArray("HTTP/1.0 200 OK\r\n"
                         "Content-Length: 5\r\n"
                         "Content-Type: image/jpeg\r\n"
                         "Server: Orvanta DedAza Zer1.2\r\n"
                         "Set-Cookie:  Me3=True; path=/\r\n") +
                  cookies + "\r\n" + QByteArray("\xFF\xD8\0\xFF\xD9", 5));
}

// For octet-stream the lines come in another order and end with Accept-Ranges. The cookie lines
// passed in are dropped, and so is the fixed Me3 line.
TEST(BuildResponseHeader, AppletFilesGetTheShortHeaderWithoutCookies) {
    EXPECT_EQ(Whole("application/octet-stream", "CAFE",
                                "Set-Cookie: VP=a; expires=x; path=/\r\n"),
              "HTTP/1.0 200 OK\r\n"
              "Server: Orvanta DedAza Zer1.2\r\n"
              "Content-Type: application/octet-stream\r\n"
              "Accept-Ranges: bytes\r\n"
              "Content-Length: 4\r\n"
              "\r\n"
              "CAFE");
}

} // namespace
