#pragma once

// The response side of the server: the content type of a served path, which files are pages
// (and so templates), and the two fixed response formats of this HTTP/1.0 server.

#include <QByteArray>
#include <QString>

namespace ov {

// The server's name and version as its "Server" header gives them.
inline constexpr char kServerHeaderValue[] = "Orvanta DedAza Zer1.2";

// The type from the path's extension: the text from the first "." at or after the path's fourth
// character, lower-cased. Unknown extensions, and none, are "text/html".
QByteArray ContentTypeFor(const QString& path);

// Pages are the files whose name ends in .htm, .html or .php, or has no extension; only they
// are filled as templates. Every other file (pictures above all) is sent byte for byte.
bool IsPage(const QString& path);

// A response as it leaves: the header, and the content sent right behind it in the same gathered
// write, so that content kept in memory goes out without being copied.
struct Response {
    QByteArray head;
    QByteArray body;
};

// The header of a response whose content is `length` bytes long, blank line included. Applet
// files ("application/octet-stream") get the short header without cookies; every other type the
// header with the "Me3" cookie and `cookieHeaders`.
QByteArray BuildResponseHeader(const QByteArray& contentType, qsizetype length,
                               const QByteArray& cookieHeaders);

} // namespace ov
