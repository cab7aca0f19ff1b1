#pragma once

// Who may see what: the optional viewer password guards the viewer page and the pictures, the
// optional administrator password the administration page and the remote control; without an
// administrator password only this computer may administer. The rules apply to the file that
// is served, however the request spelled it. Passwords are compared without regard to letter
// case.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ov {

// The "Set-Cookie" lines for the session tokens given: none, one or two lines, each ending in
// CRLF, expiring one day after `now`, kept from scripts (HttpOnly) and from other sites'
// requests (SameSite). Any byte of a value outside the URL-safe printable range is written as
// a %-escape, so that a value can never carry a line break, a ";" or a control byte into the
// response header.
QByteArray CookieHeaders(const QByteArray& VP, const QByteArray& AP, const QDateTime& now);

// "Tue, 08-Dec-2026 03:10:00 GMT" for a local time of Monday 7 December 2026 03:10:00: one day
// later, English names, the local time labelled GMT as browsers have always accepted it.
QByteArray CookieExpiry(const QDateTime& now);

struct Passwords {
    QString view;  // txtViewPassword
    QString admin; // txtAdminPassword

    bool operator==(const Passwords&) const = default;
};

// Whether `offered` is `password`, letter case aside. The time it takes does not depend on
// where the two differ, nor on their lengths.
bool PasswordMatches(const QString& offered, const QString& password);

// Whether a peer's address (as the socket gives it) is this machine: 127.0.0.0/8 or ::1, also
// written as an IPv4-mapped IPv6 address.
bool IsLoopbackAddress(const QString& address);

// What one request has shown it may do.
struct Access {
    bool viewer = false;        // see the viewer page and the pictures
    bool administrator = false; // see the administration page and drive the remote control
};

// The file to serve for `path` (the resolved file, relative to the web root): the log-in page
// instead of the viewer page, the viewer page instead of a picture, the administrator log-in
// instead of the administration page, whenever the request lacks the access. Names are
// compared without regard to letter case, as some file systems find files.
QString ApplyPathRules(const QString& path, const Access& access, const QString& imageBaseName);

} // namespace ov
