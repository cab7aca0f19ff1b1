/*
 * Builds the community site's addresses and drives its two embedded browsers through the PageView
 * interface. The constructor wires each view's events. A finished log-in load reveals the page
 * and, while state_.checkingAnswers is set, runs a script whose list of VendorFolder values goes
 * to TakeLoginInputs, which signs the user in and opens the watchers page. OpenCommunityLogin sets
 * that flag and StopCheckingAnswers clears it, so later log-in loads are only revealed. A failed
 * load is replaced by a local page once control has returned to the event loop.
 */
#include "publishing/CommunityPages.h"

#include <QTimer>
#include <QUrlQuery>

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

// The host is pasted in as it stands, so a ":port" suffix passes through; nothing here checks it,
// which is what IsCommunityHost is for.
QUrl CommunityUrl(const QString& host, const QString& pathAndQuery) {
    return QUrl(QStringLiteral("http://") + host + pathAndQuery);
}

} // namespace

// Example: revision 3, major 2, minor 1 gives "/WebCamLoginForm.asp?verrev=.3&ver=2.1".
QUrl CommunityLoginUrl(const QString& host, ProgramVersion version) {
    return CommunityUrl(host, QStringLiteral("/WebCamLoginForm.asp?verrev=.%1&ver=%2.%3")
                                  .arg(version.revision)
                                  .arg(version.major)
                                  .arg(version.minor));
}

QUrl CommunityWatchersUrl(const QString& host) {
    return CommunityUrl(host, QStringLiteral("/WebCamWhosWatching.asp"));
}

// With no room chosen RoomParameter is empty, so the address ends in a bare "WCR=".
QUrl CommunityWatchersUrl(const QString& host, std::optional<int> room) {
    return CommunityUrl(host, QStringLiteral("/WebCamWhosWatching.asp?WCR=") + RoomParameter(room));
}

// Appending "/" and parsing strictly makes anything beyond host and port show up as user info, a
// longer path, a query or a fragment. Example: "example.org:8080" leaves path "/" and passes,
// while "example.org/x" gives path "/x/" and fails.
bool IsCommunityHost(const QString& text) {
    const QUrl url(QStringLiteral("http://") + text + QLatin1Char('/'), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           url.path() == QLatin1String("/") && !url.hasQuery() && !url.hasFragment();
}

// Both inserted texts are HTML-escaped, so characters such as < and & show as text. The link leads
// back to the address that failed.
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

CommunityPages::CommunityPages(PageView& loginView, PageView& watchersView,
                               std::function<int()> destination, ProgramVersion version,
                               QObject* parent)
    : QObject(parent), login_(loginView), watchers_(watchersView),
      destination_(std::move(destination)), version_(version) {
    // Only the log-in view's loaded event goes through LoginPageFinished; the watchers view is
    // simply revealed.
    login_.SetEvents({[this] { LoginPageFinished(); },
                      [this](const QUrl& failed) { ShowIfUnreachable(login_, failed); }});
    watchers_.SetEvents({[this] { watchers_.Reveal(); },
                         [this](const QUrl& failed) { ShowIfUnreachable(watchers_, failed); }});
}

std::optional<int> CommunityPages::ChooseRoom() {
    // Without a destination callback, -1 is passed, which keeps the stored room. Example: position
    // 1 stores room 1, and a later -1 keeps 1.
    state_.room = RoomForDestination(destination_ ? destination_() : -1, state_.room);
    return state_.room;
}

void CommunityPages::OpenCommunityLogin() {
    login_.Load(CommunityLoginUrl(state_.host, version_));
    state_.checkingAnswers = true;
}

void CommunityPages::OpenWatchers() {
    watchers_.Load(CommunityWatchersUrl(state_.host));
}

void CommunityPages::RefreshWatchers() {
    // Unlike OpenWatchers, this adds the WCR parameter and updates the stored room through
    // ChooseRoom.
    watchers_.Load(CommunityWatchersUrl(state_.host, ChooseRoom()));
}

void CommunityPages::Stop() {
    login_.Stop();
    watchers_.Stop();
}

void CommunityPages::LoginPageFinished() {
    // The page is revealed on every finished load, whether or not it is then read.
    login_.Reveal();
    if (!state_.checkingAnswers)
        return;
    // A script result that is not a list converts to an empty list, which signs nobody in.
    login_.RunScript(QString::fromLatin1(kLoginInputWalk),
                     [this](const QVariant& folders) { TakeLoginInputs(folders.toList()); });
}

void CommunityPages::TakeLoginInputs(const QVariantList& vendorFolders) {
    // An empty folder leaves the user signed out.
    for (const QVariant& folder : vendorFolders) {
        // Every value overwrites vendorFolder, empty ones included, so the last value wins.
        // Example: ["a", ""] emits SignedIn("a") and opens the watchers page, yet ends signed out.
        // ["a", "b"] signs in twice and loads the watchers page twice.
        state_.vendorFolder = folder.toString();
        if (state_.vendorFolder.isEmpty())
            continue;
        emit SignedIn(state_.vendorFolder);
        OpenWatchers();
    }
}

void CommunityPages::ShowIfUnreachable(PageView& view, const QUrl& failed) {
    // A short page of ours instead of the browser's error page; set once the failed load has
    // been wound up, and not over a load that has started since.
    QTimer::singleShot(0, this, [this, &view, failed] {
        // If the view's address no longer equals the failed one, another load has begun, and the
        // page is left alone.
        if (view.Url() == failed)
            view.ShowHtml(CommunityUnreachablePage(state_.host, failed));
    });
}

} // namespace ov
