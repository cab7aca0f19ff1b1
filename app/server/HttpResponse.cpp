/*
 * Maps a served path to its content type, decides which paths are pages, and builds the HTTP/1.0
 * 200 header. Both path tests compare a suffix taken from the path with LowerCasedEquals; the
 * header builder picks one of two field layouts by the content type alone.
 */
#include "server/HttpResponse.h"

#include "server/TextCase.h"

#include <array>
#include <utility>

namespace ov {

namespace {

constexpr std::array<std::pair<const char16_t*, const char*>, 9> kContentTypes{{
    {u".php", "text/html"},
    {u".html", "text/html"},
    {u".class", "application/octet-stream"},
    {u".jar", "application/octet-stream"},
    {u".jpg", "image/jpeg"},
    {u".gif", "image/gif"},
    {u".zip", "application/zip"},
    {u".exe", "application/exe"},
    {u".mpg", "movie/mpeg"},
}};

} // namespace

QByteArray ContentTypeFor(const QString& path) {
    // The search starts at index 3, so a dot among the first three characters is passed over. The
    // extension runs from that dot to the end: "pic.jpg" gives ".jpg" and image/jpeg, but
    // "pic.v2.jpg" gives ".v2.jpg", which matches nothing and falls back to text/html.
    const qsizetype dot = path.indexOf(u'.', 3);
    if (dot >= 0) {
        const QStringView extension = QStringView(path).sliced(dot);
        for (const auto& [ext, type] : kContentTypes)
            if (LowerCasedEquals(extension, ext))
                return type;
    }
    return "text/html";
}

bool IsPage(const QString& path) {
    // The suffix is what follows the file name's last point.
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last slash belongs to a directory, so "dir.d/page" has no suffix and counts
    // as a page.
    const QStringView suffix =
        dot > path.lastIndexOf(u'/') ? QStringView(path).sliced(dot + 1) : QStringView();
    return suffix.isEmpty() || LowerCasedEquals(suffix, u"htm") ||
           LowerCasedEquals(suffix, u"html") || LowerCasedEquals(suffix, u"php");
}

QByteArray BuildResponseHeader(const QByteArray& contentType, qsizetype contentLength,
                               const QByteArray& cookieHeaders) {
    const QByteArray length = QByteArray::number(contentLength);
    QByteArray header;
    header.reserve(256 + cookieHeaders.size()); // all but long cookies fit
    header += "HTTP/1.0 200 OK\r\n";
    // Only this exact type string gets the short layout; any other string, however similar, gets
    // the cookie layout.
    if (contentType == "application/octet-stream") {
        header += "Server: ";
        header += kServerHeaderValue;
        header += "\r\nContent-Type: ";
        header += contentType;
        header += "\r\nAccept-Ranges: bytes\r\nContent-Length: ";
        header += length;
        header += "\r\n";
    } else {
        header += "Content-Length: ";
        header += length;
        header += "\r\nContent-Type: ";
        header += contentType;
        header += "\r\nServer: ";
        header += kServerHeaderValue;
        header += "\r\nSet-Cookie:  Me3=True; path=/\r\n";
        // cookieHeaders is appended as given, so each of its lines must already end in "\r\n", or
        // it would run into the blank line below.
        header += cookieHeaders;
    }
    header += "\r\n";
    return header;
}


} // namespace ov
