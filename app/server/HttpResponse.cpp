#include "server/HttpResponse.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace ov {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 9> kContentTypes{{
    {".php", "text/html"},
    {".html", "text/html"},
    {".class", "application/octet-stream"},
    {".jar", "application/octet-stream"},
    {".jpg", "image/jpeg"},
    {".gif", "image/gif"},
    {".zip", "application/zip"},
    {".exe", "application/exe"},
    {".mpg", "movie/mpeg"},
}};

} // namespace

QByteArray ContentTypeFor(const QString& path) {
    const qsizetype dot = path.indexOf(u'.', 3);
    if (dot >= 0) {
        const QString extension = path.mid(dot).toLower();
        for (const auto& [ext, type] : kContentTypes)
            if (extension == QLatin1String(ext))
                return type;
    }
    return "text/html";
}

bool IsPage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix.isEmpty() || suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
           suffix == QLatin1String("php");
}

QByteArray BuildResponse(const QByteArray& contentType, const QByteArray& content,
                         const QByteArray& cookieHeaders) {
    const QByteArray length = QByteArray::number(content.size());
    QByteArray response;
    response.reserve(content.size() + 256 + cookieHeaders.size());
    response += "HTTP/1.0 200 OK\r\n";
    if (contentType == "application/octet-stream") {
        response += QByteArray("Server: ") + kServerHeaderValue + "\r\n";
        response += "Content-Type: " + contentType + "\r\n";
        response += "Accept-Ranges: bytes\r\n";
        response += "Content-Length: " + length + "\r\n";
    } else {
        response += "Content-Length: " + length + "\r\n";
        response += "Content-Type: " + contentType + "\r\n";
        response += QByteArray("Server: ") + kServerHeaderValue + "\r\n";
        response += "Set-Cookie:  Me3=True; path=/\r\n";
        response += cookieHeaders;
    }
    response += "\r\n";
    response += content;
    return response;
}

} // namespace ov
