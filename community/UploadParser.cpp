#include "UploadParser.h"

#include <QByteArrayView>

#include <optional>

namespace ovsite {

namespace {

constexpr qsizetype kMaxLengthDigits = 9;

// Reads the body from the front; every step either takes what it expects or fails.
class Reader {
public:
    explicit Reader(const QByteArray& body) : rest_(body) {}

    bool Take(QByteArrayView expected) {
        if (!rest_.startsWith(expected))
            return false;
        rest_ = rest_.sliced(expected.size());
        return true;
    }

    // A header line "Name: value" CR LF, the name in any letter case; returns the value.
    std::optional<QByteArrayView> Header(QByteArrayView name) {
        const qsizetype end = rest_.indexOf(QByteArrayView("\r\n"));
        if (end < 0 || end < name.size() + 2)
            return std::nullopt;
        const QByteArrayView line = rest_.first(end);
        if (line.first(name.size()).compare(name, Qt::CaseInsensitive) != 0 ||
            !line.sliced(name.size()).startsWith(QByteArrayView(": ")))
            return std::nullopt;
        rest_ = rest_.sliced(end + 2);
        return line.sliced(name.size() + 2);
    }

    std::optional<qsizetype> Length() {
        const std::optional<QByteArrayView> value = Header("Content-length");
        if (!value || value->isEmpty() || value->size() > kMaxLengthDigits)
            return std::nullopt;
        for (const char c : *value)
            if (c < '0' || c > '9')
                return std::nullopt;
        return value->toLongLong();
    }

    std::optional<QByteArrayView> Bytes(qsizetype count) {
        if (count > rest_.size())
            return std::nullopt;
        const QByteArrayView taken = rest_.first(count);
        rest_ = rest_.sliced(count);
        return taken;
    }

    bool AtEnd() const { return rest_.isEmpty(); }

private:
    QByteArrayView rest_;
};

// The boundary of "multipart/mixed; boundary=X" (the type in any letter case).
QByteArray BoundaryOf(const QByteArray& contentType) {
    const QByteArray type = contentType.trimmed();
    const QByteArray prefix = QByteArrayLiteral("multipart/mixed; boundary=");
    if (!type.toLower().startsWith(prefix))
        return {};
    const QByteArray boundary = type.mid(prefix.size());
    for (const char c : boundary)
        if (c <= ' ' || c == '"' || c == ';' || c > '~')
            return {};
    return boundary;
}

} // namespace

bool LooksLikeJpeg(const QByteArray& bytes) {
    return bytes.size() >= 4 && bytes.startsWith("\xFF\xD8\xFF") && bytes.endsWith("\xFF\xD9");
}

std::variant<Upload, UploadFault> ParseUpload(const QByteArray& contentType,
                                              const QByteArray& body) {
    if (body.size() > kMaxUploadBytes)
        return UploadFault::TooLarge;
    const QByteArray boundary = BoundaryOf(contentType);
    if (boundary.isEmpty())
        return UploadFault::Malformed;
    const QByteArray boundaryLine = "--" + boundary + "\r\n";
    const QByteArray nameField = QByteArrayLiteral("FILE1=");
    const QByteArray uploadType = QByteArrayLiteral("application/upload; filename=");

    Reader reader(body);
    if (!reader.Take(boundaryLine) ||
        reader.Header("Content-type") != QByteArrayView("application/x-www-form-urlencoded"))
        return UploadFault::Malformed;
    const std::optional<qsizetype> nameLength = reader.Length();
    if (!nameLength || !reader.Take("\r\n"))
        return UploadFault::Malformed;
    const std::optional<QByteArrayView> field = reader.Bytes(*nameLength);
    if (!field || !field->startsWith(nameField) || !reader.Take("\r\n") ||
        !reader.Take(boundaryLine))
        return UploadFault::Malformed;
    const QByteArrayView path = field->sliced(nameField.size());

    const std::optional<QByteArrayView> type = reader.Header("Content-type");
    if (!type || !type->startsWith(uploadType) || type->sliced(uploadType.size()) != path)
        return UploadFault::Malformed;
    const std::optional<qsizetype> pictureLength = reader.Length();
    if (!pictureLength || !reader.Take("\r\n"))
        return UploadFault::Malformed;
    const std::optional<QByteArrayView> picture = reader.Bytes(*pictureLength);
    if (!picture || !reader.Take("\r\n") || !reader.Take("--" + boundary + "--") || !reader.AtEnd())
        return UploadFault::Malformed;

    Upload upload{QString::fromUtf8(path), picture->toByteArray()};
    if (!LooksLikeJpeg(upload.picture))
        return UploadFault::NotJpeg;
    return upload;
}

} // namespace ovsite
