/*
 * Accumulates a connection's bytes until one request is whole. Feed appends and asks Examine,
 * which finds the header's end once, reads any Content-Length from it, and from then on only
 * compares the buffer's size with header plus body. The first status other than Incomplete is kept
 * until Reset.
 */
#include "server/RequestCollector.h"

#include <algorithm>

namespace ov {

namespace {

// Length of the header including its terminating blank line ("\r\n\r\n", or "\n\n" from
// clients that end lines with a bare line feed, whichever ends first), or -1 while it has not
// ended. One pass from line feed to line feed.
qsizetype HeaderLength(QByteArrayView data) {
    for (qsizetype lf = data.indexOf('\n'); lf >= 0; lf = data.indexOf('\n', lf + 1)) {
        // Example: "GET / HTTP/1.0\r\n\r\n" has its first line feed at 15, followed by "\r\n", so
        // the length is 18; a "\n\n" ends the header just after its second line feed.
        if (lf + 1 < data.size() && data[lf + 1] == '\n')
            return lf + 2;
        if (lf >= 1 && data[lf - 1] == '\r' && lf + 2 < data.size() && data[lf + 1] == '\r' &&
            data[lf + 2] == '\n')
            return lf + 3;
    }
    return -1;
}

bool AllDigits(QByteArrayView text) {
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
        headerLength_ = HeaderLength(
            QByteArrayView(buffer_).first(std::min(buffer_.size(), kMaxHeaderBytes + 4)));
        if (headerLength_ < 0)
            return buffer_.size() > kMaxHeaderBytes ? Status::TooLarge : Status::Incomplete;
        if (headerLength_ > kMaxHeaderBytes)
            return Status::TooLarge;

        // Header lines after the request line, read in place.
        bool announced = false;
        const QByteArrayView header(buffer_.constData(), headerLength_);
        for (qsizetype at = header.indexOf('\n') + 1; at > 0 && at < header.size();) {
            qsizetype end = header.indexOf('\n', at);
            if (end < 0)
                end = header.size();
            const QByteArrayView line = header.sliced(at, end - at);
            at = end + 1;
            const qsizetype colon = line.indexOf(':');
            if (colon < 0 ||
                line.first(colon).trimmed().compare("content-length", Qt::CaseInsensitive) != 0)
                continue;
            const QByteArrayView value = line.sliced(colon + 1).trimmed();
            if (!AllDigits(value))
                return Status::Malformed;
            // Ten or more digits are refused before conversion, so the value read stays below 10^9
            // and toLongLong cannot overflow.
            if (value.size() > 9)
                return Status::TooLarge;
            const qsizetype length = value.toLongLong();
            // A repeated Content-Length is accepted only with the same value.
            if (announced && length != bodyLength_)
                return Status::Malformed;
            announced = true;
            bodyLength_ = length;
        }
        if (bodyLength_ > kMaxBodyBytes)
            return Status::TooLarge;
    }
    // Without a Content-Length the body is empty; bytes beyond the request stay in the buffer, but
    // Request leaves them out.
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
