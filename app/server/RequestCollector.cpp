#include "server/RequestCollector.h"

#include <QList>

#include <algorithm>

namespace ov {

namespace {

// Length of the header including its terminating blank line, or -1 while it has not ended.
// Clients that end lines with a bare line feed are served too.
qsizetype HeaderLength(const QByteArray& data) {
    const qsizetype crlf = data.indexOf("\r\n\r\n");
    const qsizetype lf = data.indexOf("\n\n");
    const qsizetype crlfEnd = crlf >= 0 ? crlf + 4 : -1;
    const qsizetype lfEnd = lf >= 0 ? lf + 2 : -1;
    if (crlfEnd < 0 || lfEnd < 0)
        return std::max(crlfEnd, lfEnd);
    return std::min(crlfEnd, lfEnd);
}

bool AllDigits(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

RequestCollector::Status RequestCollector::Feed(const QByteArray& piece) {
    if (status_ != Status::Incomplete)
        return status_;
    buffer_.append(piece);
    status_ = Examine();
    return status_;
}

RequestCollector::Status RequestCollector::Examine() {
    if (headerLength_ < 0) {
        headerLength_ = HeaderLength(buffer_.left(kMaxHeaderBytes + 4));
        if (headerLength_ < 0)
            return buffer_.size() > kMaxHeaderBytes ? Status::TooLarge : Status::Incomplete;
        if (headerLength_ > kMaxHeaderBytes)
            return Status::TooLarge;

        bool announced = false;
        const QList<QByteArray> lines = buffer_.left(headerLength_).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length")
                continue;
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (!AllDigits(value))
                return Status::Malformed;
            if (value.size() > 9)
                return Status::TooLarge;
            const qsizetype length = value.toLongLong();
            if (announced && length != bodyLength_)
                return Status::Malformed;
            announced = true;
            bodyLength_ = length;
        }
        if (bodyLength_ > kMaxBodyBytes)
            return Status::TooLarge;
    }
    return buffer_.size() >= headerLength_ + bodyLength_ ? Status::Complete : Status::Incomplete;
}

QByteArray RequestCollector::Request() const {
    if (status_ != Status::Complete)
        return {};
    return buffer_.left(headerLength_ + bodyLength_);
}

void RequestCollector::Reset() {
    buffer_.clear();
    status_ = Status::Incomplete;
    headerLength_ = -1;
    bodyLength_ = 0;
}

} // namespace ov
