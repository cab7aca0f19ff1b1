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

QByteArray BuildResponse(const QByteArray& contentType, QByteArray content,
                         const QByteArray& cookieHeaders) {
    const QByteArray length = QByteArray::number(content.size());
    QByteArray header;
    header.reserve(kResponseHeaderRoom + cookieHeaders.size());
    header += "HTTP/1.0 200 OK\r\n";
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
        header += cookieHeaders;
    }
    header += "\r\n";
    content.prepend(header);
    return content;
}

} // namespace ov
