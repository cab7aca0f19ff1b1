#pragma once

// Turns one complete request into one response: picks the file of the web root, applies the
// access rules, runs the remote control for an authorised administrator, fills a page's
// placeholders and builds the response. The socket side (collecting, sending, closing, viewer
// tracking) is the server's.

#include "server/PageCache.h"
#include "server/ServerControls.h"
#include "server/WebRootFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <functional>

namespace ov {

struct AppState;
class BroadcastActions;
struct RequestValues;

// The file to serve for a request path, relative to the web root: "index.htm" for an empty path,
// "404.htm" for any path that could leave the web root (":", "\", NUL, "/..", a leading "..", or
// a file that resolves outside it, through symbolic links included) or that names no regular
// file.
QString ResolveRequestPath(const QString& webRoot, const QString& requestPath);

class RequestHandler {
public:
    struct Result {
        QByteArray response;
        QString path; // the file served, relative to the web root
    };

    RequestHandler(const AppState& state, BroadcastActions& actions, const ServerControls& controls,
                   std::function<QSize()> pictureSize, const QString& webRoot);

    // `localAddress` (asked only for pages) replaces "$ip"; `now` (asked only when cookies are
    // set) dates their expiry. The remote control's rate change lets pending events run once, so
    // the caller must check afterwards that its connection still stands.
    Result Handle(const QByteArray& request, const std::function<QString()>& localAddress,
                  const std::function<QDateTime()>& now);

private:
    void RemoteControl(const RequestValues& request);
    QByteArray ReadServedFile(QString& path, WebRootFile& file);
    PageInputs CurrentPageInputs(const std::function<QString()>& localAddress) const;

    const AppState& state_;
    BroadcastActions& actions_;
    ServerControls controls_;
    std::function<QSize()> pictureSize_;
    WebRoot webRoot_;
    PageCache pages_;
};

} // namespace ov
