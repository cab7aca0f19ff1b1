#pragma once

// Gathers the pieces of one HTTP request as they arrive on a connection. Browsers often send a
// POST's body in a segment of its own, so a request is complete only when its header has ended
// (a blank line) and, when it announces a Content-Length, that many body bytes have arrived.
// Oversized or malformed requests are refused so that a client cannot make the server hold
// unbounded data.

#include <QByteArray>

namespace ov {

class RequestCollector {
public:
    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

    enum class Status {
        Incomplete = 1, // keep reading
        Complete,       // Request() holds the header and exactly the announced body
        TooLarge,       // header or body beyond its cap: close the connection
        Malformed,      // a Content-Length that is no number, or two that disagree
    };

    // Adds a piece of received data and says where the request stands. Once the request is
    // complete or refused, further pieces change nothing.
    Status Feed(const QByteArray& piece);

    Status status() const { return status_; }
    // The request: header, blank line and body, without any bytes that followed it.
    QByteArray Request() const;

    void Reset();

private:
    Status Examine();

    QByteArray buffer_;
    Status status_ = Status::Incomplete;
    qsizetype headerLength_ = -1; // up to and including the blank line, once found
    qsizetype bodyLength_ = 0;
};

} // namespace ov
