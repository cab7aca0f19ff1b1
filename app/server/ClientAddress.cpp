#include "server/ClientAddress.h"

#include "server/AccessRules.h"
#include "server/DottedQuad.h"

#include <QByteArrayView>
#include <QHostAddress>

namespace ov {

namespace {

constexpr QByteArrayView kHeaderName = "X-Forwarded-For";
constexpr qsizetype kMaxIpv6Length = 45; // "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255"

struct Forwarded {
    int lines = 0;          // header lines of that name
    bool malformed = false; // white space before a colon, or a line continued on the next
    QByteArrayView value;   // of the last such line
};

// The length of the name and the white space before the colon when `line` is a header line of
// that name, or 0.
qsizetype NameLength(QByteArrayView line) {
    if (line.size() <= kHeaderName.size() ||
        qstrnicmp(line.data(), kHeaderName.data(), kHeaderName.size()) != 0)
        return 0;
    qsizetype at = kHeaderName.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    return at < line.size() && line[at] == ':' ? at : 0;
}

// The X-Forwarded-For lines of the request's header (up to the blank line that ends it).
Forwarded FindForwarded(const QByteArray& request) {
    Forwarded found;
    bool previousWasIt = false;
    qsizetype newline = request.indexOf('\n'); // the request line is not a header line
    while (newline >= 0) {
        const qsizetype begin = newline + 1;
        newline = request.indexOf('\n', begin);
        QByteArrayView line(request.constData() + begin,
                            (newline < 0 ? request.size() : newline) - begin);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        if (line.startsWith(' ') || line.startsWith('\t')) {
            found.malformed = found.malformed || previousWasIt;
            continue;
        }
        const qsizetype name = NameLength(line);
        previousWasIt = name > 0;
        if (previousWasIt) {
            ++found.lines;
            found.malformed = found.malformed || name > kHeaderName.size();
            found.value = line.sliced(name + 1);
        }
    }
    return found;
}

QByteArrayView TrimmedOws(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// The IPv6 address as Qt writes it, or empty: hexadecimal groups, colons and an IPv4 tail only
// (no brackets, ports or zones).
QString Ipv6Text(QByteArrayView text) {
    if (text.size() > kMaxIpv6Length || !text.contains(':'))
        return {};
    for (const char c : text)
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') && c != ':' &&
            c != '.')
            return {};
    QHostAddress address;
    if (!address.setAddress(QString::fromLatin1(text)) ||
        address.protocol() != QAbstractSocket::IPv6Protocol)
        return {};
    return address.toString();
}

// The last address of a header value, or kUnreadableClient.
QString LastAddress(QByteArrayView value) {
    if (value.size() > kMaxForwardedForLength)
        return QString::fromLatin1(kUnreadableClient);
    const qsizetype comma = value.lastIndexOf(',');
    const QByteArrayView last = TrimmedOws(comma < 0 ? value : value.sliced(comma + 1));
    if (ReadDottedQuad(last))
        return QString::fromLatin1(last);
    const QString v6 = Ipv6Text(last);
    return v6.isEmpty() ? QString::fromLatin1(kUnreadableClient) : v6;
}

} // namespace

QString ClientAddress(const QString& peer, const QByteArray& request, bool behindProxy) {
    if (!behindProxy || !IsLoopbackAddress(peer))
        return peer;
    const Forwarded forwarded = FindForwarded(request);
    if (forwarded.lines == 0)
        return peer; // a client on this machine, or the proxy itself
    if (forwarded.lines > 1 || forwarded.malformed)
        return QString::fromLatin1(kUnreadableClient);
    return LastAddress(forwarded.value);
}

} // namespace ov
