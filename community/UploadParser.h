#pragma once

// Reads the body the program posts to the upload page: two parts between boundary lines, the
// first "FILE1=" and the picture's path, the second the picture, each with its type and length
// lines. Anything else is refused. Pure: no input or output.

#include <QByteArray>
#include <QString>

#include <variant>

namespace ovsite {

inline constexpr qsizetype kMaxUploadBytes = 2 * 1024 * 1024;

enum class UploadFault {
    Malformed, // not the program's body
    TooLarge,  // more than kMaxUploadBytes
    NotJpeg,   // well formed, but the picture is not a whole JPEG file
};

struct Upload {
    QString path;       // the picture's path on the broadcasting machine
    QByteArray picture; // the JPEG file
};

// contentType is the request's Content-Type header (it names the boundary).
std::variant<Upload, UploadFault> ParseUpload(const QByteArray& contentType,
                                              const QByteArray& body);

// Whether bytes start and end as a JPEG file does.
bool LooksLikeJpeg(const QByteArray& bytes);

} // namespace ovsite
