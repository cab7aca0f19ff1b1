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

// Room that a response's header takes in front of its content unless it carries long cookies.
inline constexpr qsizetype kResponseHeaderRoom = 256;

// The whole response. Applet files ("application/octet-stream") get the short header without
// cookies; every other type the header with the "Me3" cookie and `cookieHeaders`. The header is
// put in front of `content`, which is not copied when it has room there and is not shared.
QByteArray BuildResponse(const QByteArray& contentType, QByteArray content,
                         const QByteArray& cookieHeaders);

} // namespace ov
