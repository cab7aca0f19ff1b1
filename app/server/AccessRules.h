#pragma once

// Who may see what: the optional viewer password guards the viewer page and the pictures, the
// optional administrator password the administration page and the remote control. A browser
// proves a password by posting it once; the server answers with a cookie holding it, renewed on
// every request that offers it. Passwords are compared without regard to letter case.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ov {

// The "Set-Cookie" lines for the offered credentials: none, one or two lines, each ending in
// CRLF, expiring one day after `now`. Values are written with the URL codec, so that a cookie
// value can never carry a line break (or a ";") into the response header.
QByteArray CookieHeaders(const QByteArray& VP, const QByteArray& AP, const QDateTime& now);

// "Tue, 08-Dec-2026 03:10:00 GMT" for a local time of Monday 7 December 2026 03:10:00: one day
// later, English names, the local time labelled GMT as browsers have always accepted it.
QByteArray CookieExpiry(const QDateTime& now);

struct Passwords {
    QString view;  // txtViewPassword
    QString admin; // txtAdminPassword

    bool operator==(const Passwords&) const = default;
};

// The file to serve for `path` (already checked to exist): the log-in page instead of the viewer
// page, the viewer page instead of a picture, the administrator log-in instead of the
// administration page, whenever the matching password is set and not offered.
QString ApplyPathRules(const QString& path, const QString& VP, const QString& AP,
                       const Passwords& passwords, const QString& imageBaseName);

// Whether the request may run remote-control actions.
bool IsAdministrator(const QString& AP, const Passwords& passwords);

} // namespace ov
