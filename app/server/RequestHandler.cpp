/*
 * Answers a request in two steps. Decide refreshes the file store, parses the request, lets the
 * access gate set access and cookies, maps the path to one served file and, for administrators,
 * reads the remote-control commands. Respond turns that decision into header and body, using the
 * store's prebuilt header, a fresh header with cookies, or a filled page from the page cache.
 * PictureSaved passes pictures written into the web root straight to the store.
 */
#include "server/RequestHandler.h"

#include "server/HttpRequest.h"
#include "server/HttpResponse.h"
#include "server/PageTemplates.h"
#include "server/RequestOrigin.h"
#include "server/WebRootFile.h"

#include <QFile>

namespace ov {

namespace {

const QString kNotFoundPage = QStringLiteral("404.htm");
// The not-found page shipped with the program, for a web root that has lost its own.
const QString kBuiltInNotFoundPage = QStringLiteral(":/webroot/404.htm");

// Leaves `content` untouched when the file cannot be opened; a ":/" name is read from the Qt
// resource system.
bool ReadResource(const QString& name, QByteArray& content) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

struct Resolved {
    QString path;
    StoredFile file; // unless the path is the not-found page
};

Resolved Resolve(ResponseStore& store, const QString& requestPath) {
    Resolved r{requestPath, {}};
    if (r.path.isEmpty() || r.path == QLatin1String("/"))
        r.path = QStringLiteral("index.htm");
    // Drive letters, parent-folder steps, backslashes and NUL are answered with the not-found page
    // without opening anything: "/../x" and "..\\x" both give "404.htm".
    if (r.path.contains(u':') || r.path.contains(QLatin1String("/..")) ||
        r.path.startsWith(QLatin1String("..")) || r.path.contains(u'\\') ||
        r.path.contains(QChar(0)))
        return {kNotFoundPage, {}};
    if (r.path == kNotFoundPage)
        return r;
    r.file = store.Open(r.path);
    // From here on the file is known by its one resolved name, whatever the request's spelling.
    r.path = r.file.name.isEmpty() ? kNotFoundPage : r.file.name;
    return r;
}

// Fills a page once per call: passwords show only as set or none, the picture size sizes both the
// page and each applet copy, and "$ip" is replaced last, so it is filled inside inserted values
// too.
QByteArray FillPage(const QByteArray& text, const PageInputs& in, const QStringList& report) {
    const PageSnapshot& s = in.snapshot;
    TemplateValues t;
    t.broadcastInterval_ms = s.broadcastInterval_ms;
    t.imageBaseName = s.pictureBaseName.toUtf8();
    t.vidCap = s.caption.toUtf8();
    t.viewPasswordSet = !s.passwords.view.isEmpty();
    t.adminPasswordSet = !s.passwords.admin.isEmpty();
    t.webCamList = s.sourceOptions.toUtf8();
    t.welcomeMessage = s.welcomeMessage.toUtf8();
    t.imageHeight = s.pictureSize.height();
    t.imageWidth = s.pictureSize.width();
    t.appletFramesInsert =
        BuildAppletFramesInsert(s.appletFrames.toUtf8(), s.timeLapseFrames, s.broadcastInterval_ms,
                                s.pictureSize.width(), s.pictureSize.height());
    t.copyright = s.footer.toUtf8();
    t.adminFeedback = AdminFeedbackHtml(report);
    QByteArray page = Substitute(text, t);
    ReplaceAll(page, "$ip", in.localAddress.toUtf8());
    return page;
}

} // namespace

QString ResolveRequestPath(const QString& webRoot, const QString& requestPath) {
    WebRoot root(webRoot);
    ResponseStore files(root); // never refreshed, so it keeps nothing
    // The name a request would be served under, with no access rules applied.
    return Resolve(files, requestPath).path;
}

RequestHandler::RequestHandler(const QString& webRoot, qsizetype keptBytes)
    : webRoot_(webRoot), files_(webRoot_, keptBytes) {}

void RequestHandler::PictureSaved(const QString& path, const QByteArray& bytes) {
    QString folder = webRoot_.Path();
    // The trailing slash keeps "/srv/www2/a.jpg" from matching a root of "/srv/www"; with that
    // root, "/srv/www/cam1.jpg" is stored as "cam1.jpg" and other paths are ignored.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (path.startsWith(folder))
        files_.Replace(path.sliced(folder.size()), bytes);
}

RequestHandler::Decision RequestHandler::Decide(const QByteArray& request,
                                                const PageSnapshot& snapshot, const QString& peer,
                                                const std::function<QDateTime()>& now) {
    // Whatever the web root's changes have touched is read afresh.
    files_.Refresh();
    const RequestValues values = ParseRequest(request);
    Decision decision;
    decision.head = values.isHead;
    const AccessGate::Result gate = gate_.Check(values, snapshot.passwords, peer, now);
    decision.cookieHeaders = gate.cookieHeaders;

    Resolved resolved = Resolve(files_, QString::fromUtf8(values.path));
    decision.path = ApplyPathRules(resolved.path, gate.access, snapshot.pictureBaseName);
    // The file opened while resolving is reused when the path rules leave the path as it was;
    // otherwise the new path is opened.
    decision.file =
        ServedFile(decision.path, decision.path == resolved.path ? std::move(resolved.file)
                                                                 : files_.Open(decision.path));
    if (gate.access.administrator) {
        RemoteControl remote = ReadRemoteControl(values, snapshot.sourceCount);
        // Another site's page must not drive the remote control through this browser.
        if (!remote.commands.empty() && IsCrossSite(values)) {
            // The count of dropped commands goes out with the decision, and the report becomes
            // that single sentence.
            decision.refusedCommands = static_cast<int>(remote.commands.size());
            decision.report << QStringLiteral("Nothing was changed: the request came from "
                                              "another site's page.");
        } else {
            decision.commands = std::move(remote.commands);
            decision.report = std::move(remote.report);
        }
    }
    return decision;
}

Response RequestHandler::Respond(Decision decision, const PageSnapshot& snapshot,
                                 const std::function<QString()>& localAddress) {
    const bool head = decision.head;
    // The head flag is read before the decision is moved; a header built here counts the full
    // body, so a HEAD answer carries the same length as a GET.
    Response response = Answer(std::move(decision), snapshot, localAddress);
    if (head)
        response.body.clear();
    return response;
}

Response RequestHandler::Answer(Decision decision, const PageSnapshot& snapshot,
                                const std::function<QString()>& localAddress) {
    // A kept file that is no page, for a request that sets no cookie: nothing to make.
    if (!decision.file.header.isEmpty() && decision.cookieHeaders.isEmpty())
        return {decision.file.header, decision.file.content};
    const QByteArray contentType = ContentTypeFor(decision.path);
    const auto withCookies = [&](QByteArray content) {
        QByteArray header =
            BuildResponseHeader(contentType, content.size(), decision.cookieHeaders);
        return Response{std::move(header), std::move(content)};
    };
    if (!IsPage(decision.path))
        return withCookies(std::move(decision.file.content));

    const QByteArray text = std::move(decision.file.content);
    // The local address is asked for only when a page is being filled.
    const PageInputs inputs{snapshot, localAddress()};
    // A page that reports on a remote control is made for that one request.
    if (!decision.report.isEmpty())
        return withCookies(FillPage(text, inputs, decision.report));
    const PageCache::Page* page = pages_.Find(text, inputs, contentType);
    QByteArray filled;
    // On a miss the page is filled and offered to the cache; Keep returns null for pages over
    // kMaxPageBytes, and then the filled bytes go out with a header made here.
    if (!page) {
        filled = FillPage(text, inputs, {});
        page = pages_.Keep(text, inputs, contentType, filled);
    }
    // The cached header holds no cookies, so it serves only requests that set none.
    if (page && decision.cookieHeaders.isEmpty())
        return {page->header, page->filled};
    return withCookies(page ? page->filled : std::move(filled));
}

StoredFile RequestHandler::ServedFile(QString& path, StoredFile file) {
    if (file.readable)
        return file;
    // The file cannot be read, or is a log-in page the user removed.
    path = kNotFoundPage;
    // The not-found page goes through the same store; if it cannot be read either, the copy built
    // into the program is sent.
    file = files_.Open(kNotFoundPage);
    if (!file.readable)
        ReadResource(kBuiltInNotFoundPage, file.content);
    return file;
}

} // namespace ov
