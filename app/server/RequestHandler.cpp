#include "server/RequestHandler.h"

#include "broadcast/Actions.h"
#include "broadcast/AppState.h"
#include "broadcast/TextFilters.h"
#include "server/AccessRules.h"
#include "server/HttpRequest.h"
#include "server/HttpResponse.h"
#include "server/PageTemplates.h"
#include "net/UrlCodec.h"
#include "server/WebRootFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace ov {

namespace {

const QString kNotFoundPage = QStringLiteral("404.htm");
// The not-found page shipped with the program, for a web root that has lost its own.
const QString kBuiltInNotFoundPage = QStringLiteral(":/webroot/404.htm");

constexpr double kMinRemoteRate_s = 0.5;
constexpr double kMaxRemoteRate_s = 60;

bool ReadResource(const QString& name, QByteArray& content) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

struct Resolved {
    QString path;
    WebRootFile file; // open unless the path is the not-found page
};

Resolved Resolve(WebRoot& webRoot, const QString& requestPath) {
    Resolved r{requestPath, {}};
    if (r.path.isEmpty() || r.path == QLatin1String("/"))
        r.path = QStringLiteral("index.htm");
    if (r.path.contains(u':') || r.path.contains(QLatin1String("/..")) ||
        r.path.startsWith(QLatin1String("..")) || r.path.contains(u'\\') ||
        r.path.contains(QChar(0)))
        return {kNotFoundPage, {}};
    if (r.path == kNotFoundPage)
        return r;
    r.file = webRoot.Open(r.path);
    if (!r.file.IsOpen())
        r.path = kNotFoundPage;
    return r;
}

bool IsWord(const QByteArray& value, const char* word) {
    return value.toLower() == word;
}

QByteArray FillPage(const QByteArray& text, const PageInputs& in) {
    TemplateValues t;
    t.broadcastInterval_ms = in.broadcastInterval_ms;
    t.imageBaseName = in.imageBaseName.toUtf8();
    t.vidCap = in.vidCap.toUtf8();
    t.viewPassword = in.viewPassword.toUtf8();
    t.webCamList = in.webCamList.toUtf8();
    t.welcomeMessage = in.welcomeMessage.toUtf8();
    t.imageHeight = in.picture.height();
    t.imageWidth = in.picture.width();
    t.appletFramesInsert =
        BuildAppletFramesInsert(in.appletFrames.toUtf8(), in.timeLapseFrames,
                                in.broadcastInterval_ms, in.picture.width(), in.picture.height());
    t.copyright = in.copyright.toUtf8();
    QByteArray page = Substitute(text, t);
    ReplaceAll(page, "$ip", in.localAddress.toUtf8());
    return page;
}

} // namespace

QString ResolveRequestPath(const QString& webRoot, const QString& requestPath) {
    WebRoot root(webRoot);
    return Resolve(root, requestPath).path;
}

RequestHandler::RequestHandler(const AppState& state, BroadcastActions& actions,
                               const ServerControls& controls, std::function<QSize()> pictureSize,
                               const QString& webRoot)
    : state_(state), actions_(actions), controls_(controls), pictureSize_(std::move(pictureSize)),
      webRoot_(webRoot) {}

RequestHandler::Result RequestHandler::Handle(const QByteArray& request,
                                              const std::function<QString()>& localAddress,
                                              const std::function<QDateTime()>& now) {
    const RequestValues values = ParseRequest(request);
    // Cookies expire a day after the local time of the response.
    const QByteArray cookieHeaders = values.VP.isEmpty() && values.AP.isEmpty()
                                         ? QByteArray()
                                         : CookieHeaders(values.VP, values.AP, now().toLocalTime());

    Resolved resolved = Resolve(webRoot_, QString::fromUtf8(values.path));
    const Passwords passwords{controls_.txtViewPassword->text(),
                              controls_.txtAdminPassword->text()};
    const QString AP = QString::fromUtf8(values.AP);
    QString path = ApplyPathRules(resolved.path, QString::fromUtf8(values.VP), AP, passwords,
                                  state_.WCImageBaseName);
    WebRootFile file = path == resolved.path ? std::move(resolved.file) : webRoot_.Open(path);
    QByteArray content = ReadServedFile(path, file);
    if (IsAdministrator(AP, passwords))
        RemoteControl(values);

    const QByteArray contentType = ContentTypeFor(path);
    if (!IsPage(path))
        return {BuildResponse(contentType, std::move(content), cookieHeaders), path};

    const PageInputs inputs = CurrentPageInputs(localAddress);
    const PageCache::Page* page = pages_.Find(content, inputs, contentType);
    QByteArray filled;
    if (!page) {
        filled = FillPage(content, inputs);
        page = pages_.Keep(content, inputs, contentType, filled);
    }
    if (page && cookieHeaders.isEmpty())
        return {page->response, path};
    return {BuildResponse(contentType, page ? page->filled : std::move(filled), cookieHeaders),
            path};
}

PageInputs RequestHandler::CurrentPageInputs(const std::function<QString()>& localAddress) const {
    PageInputs in;
    in.broadcastInterval_ms = state_.BroadcastInterval;
    in.imageBaseName = state_.WCImageBaseName;
    in.vidCap = controls_.txtVidCaption->text();
    in.viewPassword = controls_.txtViewPassword->text();
    in.webCamList = state_.HTTPWebCamList;
    in.welcomeMessage = controls_.txtWebCamWelcomeMessage->toPlainText();
    in.picture = pictureSize_();
    in.appletFrames = state_.AppletFrames;
    in.timeLapseFrames = controls_.txtTimeLapseFrames->text();
    in.copyright = state_.HTMLCopyright;
    in.localAddress = localAddress();
    return in;
}

QByteArray RequestHandler::ReadServedFile(QString& path, WebRootFile& file) {
    QByteArray content;
    // Read behind room for the response's header, which then goes in front without moving the
    // content.
    if (file.ReadAll(content, kResponseHeaderRoom))
        return content;
    // The file cannot be read, or is a log-in page the user removed.
    path = kNotFoundPage;
    WebRootFile notFound = webRoot_.Open(kNotFoundPage);
    if (notFound.ReadAll(content))
        return content;
    ReadResource(kBuiltInNotFoundPage, content);
    return content;
}

void RequestHandler::RemoteControl(const RequestValues& r) {
    if (IsWord(r.WCQ, "l"))
        actions_.UseLowQuality();
    else if (IsWord(r.WCQ, "h"))
        actions_.UseHighQuality();

    if (IsWord(r.WCBC, "stop"))
        actions_.StopBroadcast();
    else if (IsWord(r.WCBC, "start"))
        actions_.StartBroadcast();
    else if (IsWord(r.WCBC, "pause"))
        actions_.PauseBroadcast();

    if (IsWord(r.TS, "on"))
        controls_.chkDateTimeStamp->setChecked(true);
    else if (IsWord(r.TS, "off"))
        controls_.chkDateTimeStamp->setChecked(false);

    if (!r.VidCapChange.isEmpty())
        controls_.txtVidCaption->setText(QString::fromUtf8(r.VidCap));

    const QString speed = FilterNumber(QString::fromUtf8(r.WCSpeed));
    if (!r.WCSpeedChange.isEmpty() && !speed.isEmpty()) {
        bool isNumber = false;
        double seconds = speed.toDouble(&isNumber);
        if (isNumber && std::isfinite(seconds)) {
            seconds = std::clamp(seconds, kMinRemoteRate_s, kMaxRemoteRate_s);
            // nearbyint rounds halves to the even neighbour.
            actions_.SetRateSlider(static_cast<int>(std::nearbyint(seconds * 2)));
            QCoreApplication::processEvents();
        }
    }

    if (!r.VPChange.isEmpty() && r.VP1 == r.VP2)
        controls_.txtViewPassword->setText(QString::fromUtf8(r.VP1));

    if (!r.WebCamChange.isEmpty()) {
        bool isNumber = false;
        const int entry = r.WebCam.trimmed().toInt(&isNumber);
        if (isNumber && entry >= 0 && entry < controls_.cmboSource->count())
            controls_.cmboSource->setCurrentIndex(entry);
    }

    // Form values arrive fully decoded, which covers the codec's escapes as well.
    if (!r.WCWelcomeMessageChange.isEmpty())
        controls_.txtWebCamWelcomeMessage->setPlainText(QString::fromUtf8(r.WCWelcomeMessage));
}

} // namespace ov
