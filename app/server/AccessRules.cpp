#include "server/AccessRules.h"

#include "net/UrlCodec.h"

#include <array>

namespace ov {

namespace {

constexpr std::array<const char*, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QByteArray TwoDigits(int value) {
    return QByteArray::number(value).rightJustified(2, '0');
}

QByteArray CookieLine(const char* name, const QByteArray& value, const QByteArray& expiry) {
    return QByteArray("Set-Cookie: ") + name + "=" + URLEncode(value) + "; expires=" + expiry +
           "; path=/\r\n";
}

bool Matches(const QString& offered, const QString& password) {
    return offered.toLower() == password.toLower();
}

} // namespace

QByteArray CookieExpiry(const QDateTime& now) {
    const QDateTime expires = now.addDays(1);
    const QDate d = expires.date();
    const QTime t = expires.time();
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
        lines += CookieLine("VP", VP, expiry);
    if (!AP.isEmpty())
        lines += CookieLine("AP", AP, expiry);
    return lines;
}

QString ApplyPathRules(const QString& path, const QString& VP, const QString& AP,
                       const Passwords& passwords, const QString& imageBaseName) {
    QString served = path;
    const bool viewerLocked = !passwords.view.isEmpty() && !Matches(VP, passwords.view);
    if (viewerLocked && served.toLower() == QLatin1String("index.htm"))
        served = QStringLiteral("ViewPassword.htm");
    // A locked picture request receives the viewer page itself, not the log-in page.
    if (viewerLocked && !imageBaseName.isEmpty() &&
        served.toLower().contains(imageBaseName.toLower()))
        served = QStringLiteral("index.htm");
    if (served == QLatin1String("AdminDedAzaZer.htm") && !passwords.admin.isEmpty() &&
        !Matches(AP, passwords.admin))
        served = QStringLiteral("AdminPassword.htm");
    return served;
}

bool IsAdministrator(const QString& AP, const Passwords& passwords) {
    return passwords.admin.isEmpty() || Matches(AP, passwords.admin);
}

} // namespace ov
