/*
 * Builds the cookie header lines, compares passwords without regard to letter case in constant
 * time, recognises loopback peers and swaps guarded pages for log-in pages. CookieHeaders takes
 * its date from CookieExpiry and escapes each token through HeaderSafe; the path rules follow an
 * Access decided elsewhere.
 */
#include "server/AccessRules.h"

#include "net/UrlCodec.h"
#include "server/DottedQuad.h"
#include "server/TextCase.h"

#include <QCryptographicHash>
#include <QHostAddress>

#include <array>

namespace ov {

namespace {

constexpr std::array<const char*, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Pads to two digits for the date and clock fields: 7 becomes "07".
QByteArray TwoDigits(int value) {
    return QByteArray::number(value).rightJustified(2, '0');
}

// The URL codec's escapes, and %-escapes for every byte outside 0x20-0x7E.
QByteArray HeaderSafe(const QByteArray& value) {
    const QByteArray encoded = URLEncode(value);
    QByteArray safe;
    safe.reserve(encoded.size());
    for (const char c : encoded) {
        const auto byte = static_cast<unsigned char>(c);
        // A byte 0x0A left by the codec becomes "%0A": number(10, 16) gives "a", padded to "0a",
        // then upper-cased.
        if (byte < 0x20 || byte > 0x7E)
            safe += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            safe += c;
    }
    return safe;
}

QByteArray CookieLine(const char* name, const QByteArray& value, const QByteArray& expiry,
                      const char* sameSite) {
    return QByteArray("Set-Cookie: ") + name + "=" + HeaderSafe(value) + "; expires=" + expiry +
           "; path=/; HttpOnly; SameSite=" + sameSite + "\r\n";
}

// Lower-casing before hashing is what makes the comparison ignore letter case; SHA-256 gives 32
// bytes for any input.
QByteArray Digest(const QString& text) {
    return QCryptographicHash::hash(text.toLower().toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

QByteArray CookieExpiry(const QDateTime& now) {
    const QDateTime expires = now.addDays(1);
    const QDate d = expires.date();
    const QTime t = expires.time();
    // dayOfWeek runs from 1 (Monday) to 7 and month from 1 to 12, hence the minus one: Monday 7
    // December becomes the next day, kWeekdays[1] "Tue" and kMonths[11] "Dec".
    return QByteArray(kWeekdays[d.dayOfWeek() - 1]) + ", " + TwoDigits(d.day()) + "-" +
           kMonths[d.month() - 1] + "-" + QByteArray::number(d.year()).rightJustified(4, '0') +
           " " + TwoDigits(t.hour()) + ":" + TwoDigits(t.minute()) + ":" + TwoDigits(t.second()) +
           " GMT";
}

QByteArray CookieHeaders(const QByteArray& VP, const QByteArray& AP, const QDateTime& now) {
    QByteArray lines;
    if (VP.isEmpty() && AP.isEmpty())
        return lines;
    const QByteArray expiry = CookieExpiry(now);
    if (!VP.isEmpty())
        lines += CookieLine("VP", VP, expiry, "Lax");
    if (!AP.isEmpty())
        lines += CookieLine("AP", AP, expiry, "Strict");
    return lines;
}

bool PasswordMatches(const QString& offered, const QString& password) {
    // Digests of equal length, compared in full: neither a length nor a first difference shows
    // in the time taken.
    const QByteArray a = Digest(offered);
    const QByteArray b = Digest(password);
    // Both digests are 32 bytes, so indexing b by a's length stays in range; OR-ing every XOR
    // keeps the loop's length fixed.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool IsLoopbackAddress(const QString& address) {
    // Nearly every peer is written as a dotted quad, read here without building an address.
    if (const std::optional<quint32> v4 = ReadDottedQuad(QStringView(address)))
        return *v4 >> 24 == 127;
    QHostAddress peer(address);
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    if (mapped)
        peer = QHostAddress(v4);
    return peer.isLoopback();
}

QString ApplyPathRules(const QString& path, const Access& access, const QString& imageBaseName) {
    if (!access.viewer && LowerCasedEquals(path, u"index.htm"))
        return QStringLiteral("ViewPassword.htm");
    // A locked picture request receives the viewer page itself, not the log-in page.
    if (!access.viewer && !imageBaseName.isEmpty() && LowerCasedContains(path, imageBaseName))
        return QStringLiteral("index.htm");
    if (!access.administrator && LowerCasedEquals(path, u"AdminDedAzaZer.htm"))
        return QStringLiteral("AdminPassword.htm");
    return path;
}

} // namespace ov
