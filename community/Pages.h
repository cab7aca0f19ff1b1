#pragma once

// The site's HTML. Every value that comes from a member, a visitor or the database is escaped
// here; the callers pass plain text.

#include "Cameras.h"
#include "WatcherCounter.h"

#include <QList>
#include <QString>

#include <optional>

namespace ovsite {

// What the log-in page of the program's community panel shows.
struct LoginView {
    QString csrf;
    std::optional<QString> member; // signed in
    QString folder;                // the member's upload folder; empty when signed out
    QString message;               // after a failed attempt
};

QString LoginPage(const LoginView& view);
QString SignUpPage(const QString& csrf, const QString& message);
QString SettingsPage(const QString& member, const QString& folder, const QString& csrf,
                     const QString& message);
// For the program's small watchers panel; room is the WCR value asked for, if any.
QString WatchersPage(const std::optional<QString>& member, const Watchers& watchers,
                     const QString& room);
QString CommunityPage(const QList<Camera>& cameras);
QString CameraPage(const Camera& camera);
// A short page for an error or a notice.
QString MessagePage(const QString& title, const QString& text);

} // namespace ovsite
