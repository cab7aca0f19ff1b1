#pragma once

// The two embedded pages of the community site: the log-in page and the who-is-watching page.
// After the log-in page has loaded, its INPUT elements are read (in the page, by a script) for
// the user's folder on the site; a folder signs the user in, which lets the frame ticks upload
// their pictures.

#include "publishing/CommunityState.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>

namespace ov {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// One embedded browser as the community pages drive it. The window's browsers implement it.
class PageView {
public:
    struct Events {
        std::function<void()> loaded; // a page has finished loading
        // A load failed without an answer from the site (not an error status, not a load that
        // another one replaced).
        std::function<void(const QUrl& failed)> unreachable;
    };

    virtual ~PageView() = default;
    virtual void SetEvents(Events events) = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void Stop() = 0;
    virtual void Reveal() = 0; // the browser is hidden until its first page has loaded
    virtual QUrl Url() const = 0;
    virtual void ShowHtml(const QString& html) = 0;
    // Runs a script in the page; done gets its value.
    virtual void RunScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// The addresses on the community host (a host name, optionally with ":port").
QUrl CommunityLoginUrl(const QString& host, ProgramVersion version);
QUrl CommunityWatchersUrl(const QString& host);
QUrl CommunityWatchersUrl(const QString& host, std::optional<int> room);

// Whether text names a host, optionally with ":port", and nothing else.
bool IsCommunityHost(const QString& text);

// The page shown in place of a browser error when the site cannot be reached.
QString CommunityUnreachablePage(const QString& host, const QUrl& retry);

class CommunityPages : public QObject {
    Q_OBJECT
public:
    // destination gives the position chosen in the broadcast destination list, -1 for none.
    CommunityPages(PageView& loginView, PageView& watchersView, std::function<int()> destination,
                   ProgramVersion version, QObject* parent = nullptr);

    const CommunityState& state() const { return state_; }
    void SetHost(const QString& host) { state_.host = host; }
    // A broadcast's start or stop, and the program's end: the log-in page is no longer read.
    void StopCheckingAnswers() { state_.checkingAnswers = false; }
    // The room of the chosen destination, kept for when nothing is chosen.
    std::optional<int> ChooseRoom();

    // Loads the log-in page; it is read once it has loaded.
    void OpenCommunityLogin();
    // Loads the plain watchers page.
    void OpenWatchers();
    // The periodic refresh: the watchers of the chosen broadcast destination.
    void RefreshWatchers();
    // Stops whatever either page is loading.
    void Stop();

    // The values of the log-in page's "VendorFolder" INPUTs, taken in turn: each becomes the
    // user's folder, and each that is not empty signs the user in.
    void TakeLoginInputs(const QVariantList& vendorFolders);

signals:
    // The user is signed in to the site under this folder.
    void SignedIn(const QString& vendorFolder);

private:
    void LoginPageFinished();
    void ShowIfUnreachable(PageView& view, const QUrl& failed);

    PageView& login_;
    PageView& watchers_;
    std::function<int()> destination_;
    ProgramVersion version_;
    CommunityState state_;
};

} // namespace ov
