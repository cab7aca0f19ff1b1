#include "publishing/CommunityPages.h"

#include "publishing/CommunityRoom.h"
#include "broadcast/AppState.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ov {

namespace {

// Walks every element of the page in document order. An INPUT named "FILE1" gets the focus;
// the values of the INPUTs named "VendorFolder" come back in their order. An element that
// misbehaves is skipped.
constexpr const char* kLoginInputWalk = R"JS(
(function () {
    var folders = [];
    var all = document.all || document.getElementsByTagName('*');
    for (var i = 0; i < all.length; i++) {
        try {
            var e = all[i];
            if (e.tagName !== 'INPUT') continue;
            if (e.name === 'FILE1') e.focus();
            if (e.name === 'VendorFolder') folders.push(String(e.value));
        } catch (ignored) {
        }
    }
    return folders;
})()
)JS";

QUrl CommunityUrl(const QString& host, const QString& pathAndQuery) {
    return QUrl(QStringLiteral("http://") + host + pathAndQuery);
}

} // namespace

QUrl CommunityLoginUrl(const QString& host, ProgramVersion version) {
    return CommunityUrl(host, QStringLiteral("/WebCamLoginForm.asp?verrev=.%1&ver=%2.%3")
                                  .arg(version.revision)
                                  .arg(version.major)
                                  .arg(version.minor));
}

QUrl CommunityWatchersUrl(const QString& host) {
    return CommunityUrl(host, QStringLiteral("/WebCamWhosWatching.asp"));
}

QUrl CommunityWatchersUrl(const QString& host, const QString& room) {
    return CommunityUrl(host, QStringLiteral("/WebCamWhosWatching.asp?WCR=") + room);
}

bool IsCommunityHost(const QString& text) {
    const QUrl url(QStringLiteral("http://") + text + QLatin1Char('/'), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           url.path() == QLatin1String("/") && !url.hasQuery() && !url.hasFragment();
}

QString CommunityUnreachablePage(const QString& host, const QUrl& retry) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
               "body{background:#1d232b;color:#d8dee6;font:12px sans-serif;margin:10px}"
               "a{color:#8cc4ff}b{color:#fff}</style></head><body>"
               "<p><b>The community site cannot be reached.</b></p>"
               "<p>No answer from <b>%1</b>.</p>"
               "<p>Its host is set in Options, under \"Community site host\".</p>"
               "<p><a href=\"%2\">Try again</a></p></body></html>")
        .arg(host.toHtmlEscaped(), retry.toString().toHtmlEscaped());
}

CommunityPages::CommunityPages(AppState& state, const CommunityViews& views,
                               ProgramVersion version, QObject* parent)
    : QObject(parent), state_(state), views_(views), version_(version) {
    connect(views_.WebBrowser1, &QWebEngineView::loadFinished, this,
            &CommunityPages::LoginPageFinished);
    connect(views_.WebBrowser2, &QWebEngineView::loadFinished, views_.WebBrowser2,
            [view = views_.WebBrowser2] { view->setVisible(true); });
    for (QWebEngineView* view : {views_.WebBrowser1, views_.WebBrowser2})
        connect(view->page(), &QWebEnginePage::loadingChanged, this,
                [this, view](const QWebEngineLoadingInfo& info) { ShowIfUnreachable(view, info); });
}

void CommunityPages::OpenCommunityLogin() {
    views_.WebBrowser1->load(CommunityLoginUrl(state_.WebRootURL, version_));
    state_.CheckHTTPResults = true;
}

void CommunityPages::OpenWatchers() {
    views_.WebBrowser2->load(CommunityWatchersUrl(state_.WebRootURL));
}

void CommunityPages::tmrWhosWatching_Timer() {
    DeriveWebCamRoom(state_, *views_.cmboBroadcastTo);
    views_.WebBrowser2->load(CommunityWatchersUrl(state_.WebRootURL, state_.WebCamRoom));
}

void CommunityPages::Stop() {
    views_.WebBrowser1->stop();
    views_.WebBrowser2->stop();
}

void CommunityPages::LoginPageFinished() {
    views_.WebBrowser1->setVisible(true);
    if (!state_.CheckHTTPResults)
        return;
    views_.WebBrowser1->page()->runJavaScript(
        QString::fromLatin1(kLoginInputWalk),
        [this](const QVariant& folders) { TakeLoginInputs(folders); });
}

void CommunityPages::TakeLoginInputs(const QVariant& vendorFolders) {
    // Every "VendorFolder" input is taken in turn; an empty one leaves the user signed out.
    for (const QVariant& folder : vendorFolders.toList()) {
        state_.VendorFolder = folder.toString();
        if (!state_.VendorFolder.isEmpty())
            SignIn();
    }
}

void CommunityPages::SignIn() {
    views_.btnSendVideo->show();
    views_.btnPauseVideo->show();
    views_.btnStopVideo->hide();
    views_.BarCaption->setText(views_.BarCaption->text() + QStringLiteral("    Logged in: ") +
                               state_.VendorFolder);
    views_.window->setWindowTitle(views_.BarCaption->text());
    OpenWatchers();
}

void CommunityPages::ShowIfUnreachable(QWebEngineView* view, const QWebEngineLoadingInfo& info) {
    // A page the site answered with, even an error status, is the site's own; a load that was
    // aborted (ERR_ABORTED) has been replaced by another.
    constexpr int kAborted = -3;
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        info.errorCode() == kAborted)
        return;
    // A short page of ours instead of the browser's error page; set once the failed load has
    // been wound up, and not over a load that has started since.
    const QUrl failed = info.url();
    QTimer::singleShot(0, view, [this, view, failed] {
        if (view->url() == failed)
            view->setHtml(CommunityUnreachablePage(state_.WebRootURL, failed));
    });
}

} // namespace ov
