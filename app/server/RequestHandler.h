#pragma once

// Turns one complete request into one response, in two steps around the remote control: the
// decision (the file of the web root, the access rules, the cookies and, for an authorised
// administrator, the remote-control commands) is taken on a snapshot of the program's values;
// the response (a page's placeholders filled) is made from a snapshot taken after the commands
// ran, so that a page shows their effect. The socket side (collecting, sending, closing,
// viewer tracking) and the hand-over of the commands are the server's.

#include "server/AccessGate.h"
#include "server/HttpResponse.h"
#include "server/PageCache.h"
#include "server/PageSnapshot.h"
#include "server/RemoteControl.h"
#include "server/ResponseStore.h"
#include "server/WebRootFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace ov {

// The file to serve for a request path, relative to the web root: the file's resolved name
// ("./a.htm", "b//a.htm" and "b/../a.htm" all give "a.htm"), "index.htm" for an empty path,
// "404.htm" for any path that could leave the web root (":", "\", NUL, "/..", a leading "..", or
// a file that resolves outside it, through symbolic links included) or that names no regular
// file.
QString ResolveRequestPath(const QString& webRoot, const QString& requestPath);

class RequestHandler {
public:
    // What a request asks for.
    struct Decision {
        QString path;             // the file served, relative to the web root
        StoredFile file;          // its bytes (or its kept response)
        QByteArray cookieHeaders; // the "Set-Cookie" lines, or empty
        RemoteCommands commands;  // none unless an authorised administrator asks
        QStringList report;       // what the page tells the administrator of the request
        int refusedCommands = 0;  // an administrator's commands dropped as cross-site
        bool head = false;        // answered without the body
    };

    // Up to `keptBytes` of the web root's files are kept in memory between requests.
    explicit RequestHandler(const QString& webRoot,
                            qsizetype keptBytes = ResponseStore::kDefaultCapacity);

    // `peer` is the client's address as the socket gives it; `now` (asked only when a
    // credential is offered) dates tokens, cookies and wrong passwords.
    Decision Decide(const QByteArray& request, const PageSnapshot& snapshot, const QString& peer,
                    const std::function<QDateTime()>& now);
    // The files kept in memory.
    const ResponseStore& Files() const { return files_; }
    // The program has just written `bytes` into the file at the absolute `path`: kept without
    // reading it (ResponseStore::Replace) when it lies directly in the web root; any other path
    // is ignored.
    void PictureSaved(const QString& path, const QByteArray& bytes);
    // The response to a decision; a page is filled from `snapshot` and the decision's report,
    // and `localAddress` (asked only for pages) replaces "$ip". A HEAD request gets the header
    // alone. Content kept in memory is shared with the response, never copied into it.
    Response Respond(Decision decision, const PageSnapshot& snapshot,
                     const std::function<QString()>& localAddress);

private:
    Response Answer(Decision decision, const PageSnapshot& snapshot,
                    const std::function<QString()>& localAddress);
    // `file` when it was read; otherwise the not-found page, and `path` becomes its name.
    StoredFile ServedFile(QString& path, StoredFile file);

    WebRoot webRoot_;
    ResponseStore files_;
    PageCache pages_;
    AccessGate gate_;
};

} // namespace ov
