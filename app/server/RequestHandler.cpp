#include "server/RequestHandler.h"

#include "capture/Actions.h"
#include "capture/AppState.h"
#include "server/AccessRules.h"
#include "server/HttpRequest.h"
#include "server/HttpResponse.h"
#include "server/PageTemplates.h"
#include "server/UrlCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The file's full path when it is a regular file that lies inside the web root once every
// symbolic link is resolved; empty otherwise.
QString FileInsideRoot(const QString& webRoot, const QString& path) {
    // Joined by hand: QDir::filePath would take an absolute request path as it stands.
    const QFileInfo info(webRoot + QLatin1Char('/') + path);
    if (!info.isFile())
        return {};
    const QString root = QFileInfo(webRoot).canonicalFilePath();
    const QString file = info.canonicalFilePath();
    if (root.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return {};
    return file;
}

bool ReadWhole(const QString& fileName, QByteArray& content) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

bool IsWord(const QByteArray& value, const char* word) { return value.toLower() == word; }

} // namespace

QString ResolveRequestPath(const QString& webRoot, const QString& requestPath) {
    QString path = requestPath;
    if (path.isEmpty() || path == QLatin1String("/"))
        path = QStringLiteral("index.htm");
    if (path.contains(u':') || path.contains(QLatin1String("/..")) ||
        path.startsWith(QLatin1String("..")) || path.contains(u'\\') || path.contains(QChar(0)))
        return kNotFoundPage;
    if (path != kNotFoundPage && FileInsideRoot(webRoot, path).isEmpty())
        return kNotFoundPage;
    return path;
}

RequestHandler::RequestHandler(const AppState& state, BroadcastActions& actions,
                               const ServerControls& controls, std::function<QSize()> pictureSize,
                               QString webRoot)
    : state_(state), actions_(actions), controls_(controls), pictureSize_(std::move(pictureSize)),
      webRoot_(std::move(webRoot)) {}

RequestHandler::Result RequestHandler::Handle(const QByteArray& request,
                                              const QString& localAddress, const QDateTime& now) {
    const RequestValues values = ParseRequest(request);
    const QByteArray cookieHeaders = CookieHeaders(values.VP, values.AP, now);

    QString path = ResolveRequestPath(webRoot_, QString::fromUtf8(values.path));
    const Passwords passwords{controls_.txtViewPassword->text(),
                              controls_.txtAdminPassword->text()};
    const QString AP = QString::fromUtf8(values.AP);
    path = ApplyPathRules(path, QString::fromUtf8(values.VP), AP, passwords,
                          state_.WCImageBaseName);

    QByteArray content = ReadServedFile(path);
    if (IsAdministrator(AP, passwords))
        RemoteControl(values);

    const QByteArray contentType = ContentTypeFor(path);
    if (IsPage(path)) {
        const QSize picture = pictureSize_();
        TemplateValues t;
        t.broadcastInterval_ms = state_.BroadcastInterval;
        t.imageBaseName = state_.WCImageBaseName.toUtf8();
        t.vidCap = controls_.txtVidCaption->text().toUtf8();
        t.viewPassword = controls_.txtViewPassword->text().toUtf8();
        t.webCamList = state_.HTTPWebCamList.toUtf8();
        t.welcomeMessage = controls_.txtWebCamWelcomeMessage->toPlainText().toUtf8();
        t.imageHeight = picture.height();
        t.imageWidth = picture.width();
        t.appletFramesInsert =
            BuildAppletFramesInsert(state_.AppletFrames.toUtf8(),
                                    controls_.txtTimeLapseFrames->text(),
                                    state_.BroadcastInterval, picture.width(), picture.height());
        t.copyright = state_.HTMLCopyright.toUtf8();
        content = Substitute(std::move(content), t);
        content.replace("$ip", localAddress.toUtf8());
    }
    return {BuildResponse(contentType, content, cookieHeaders), path};
}

QByteArray RequestHandler::ReadServedFile(QString& path) const {
    QByteArray content;
    const QString file = FileInsideRoot(webRoot_, path);
    if (!file.isEmpty() && ReadWhole(file, content))
        return content;
    // The file vanished, cannot be read, or is a log-in page the user removed.
    path = kNotFoundPage;
    const QString notFound = FileInsideRoot(webRoot_, kNotFoundPage);
    if (!notFound.isEmpty() && ReadWhole(notFound, content))
        return content;
    ReadWhole(kBuiltInNotFoundPage, content);
    return content;
}

void RequestHandler::RemoteControl(const RequestValues& r) {
    if (IsWord(r.WCQ, "l"))
        actions_.QualityLow();
    else if (IsWord(r.WCQ, "h"))
        actions_.QualityHigh();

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
