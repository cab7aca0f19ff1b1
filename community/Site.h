#pragma once

// The site's parts over one database and one picture folder, and the visitor of a request as
// the routes see it. Routes are added by AddProgramRoutes, AddMemberRoutes and AddViewerRoutes.

#include "Accounts.h"
#include "Cameras.h"
#include "Database.h"
#include "LoginBudget.h"
#include "PictureStore.h"
#include "Sessions.h"
#include "WatcherCounter.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>
#include <QUrlQuery>

#include <optional>

class QHttpServer;

namespace ovsite {

struct Site {
    Site(Database database, const QString& picturesFolder)
        : db(std::move(database)), pictures(picturesFolder) {}
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    static qint64 Now();

    Database db;
    Accounts accounts{db};
    Sessions sessions{db};
    LoginBudget budget{db};
    Cameras cameras{db};
    WatcherCounter watchers{db};
    PictureStore pictures;
};

// Who asks: their address, their session's member if any, their form token.
struct Visitor {
    static Visitor Of(const QHttpServerRequest& request, const Site& site);

    // Whether a posted form repeats the visitor's form token.
    bool Genuine(const QUrlQuery& form) const;
    // Hands out the form token when it is new.
    QHttpServerResponse Attach(QHttpServerResponse&& response) const;

    QString address;
    QString sessionToken;
    std::optional<QString> member;
    QString csrfCookie;
    QString csrf;
};

void AddProgramRoutes(QHttpServer& server, const Site& site);
void AddMemberRoutes(QHttpServer& server, const Site& site);
void AddViewerRoutes(QHttpServer& server, const Site& site);

} // namespace ovsite
