#pragma once

// The two embedded pages of the community site: the log-in page in WebBrowser1 and the
// who-is-watching page in WebBrowser2. After the log-in page has loaded, its INPUT elements
// are read (in the page, by a script) for the user's folder on the site; a folder signs the
// user in, which lets the frame ticks upload their pictures.

#include <QObject>
#include <QString>
#include <QUrl>

class QAbstractButton;
class QComboBox;
class QLabel;
class QWebEngineLoadingInfo;
class QWebEngineView;
class QWidget;

namespace ov {

struct AppState;

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

struct CommunityViews {
    QWebEngineView* WebBrowser1;  // log-in page
    QWebEngineView* WebBrowser2;  // watchers page
    QAbstractButton* btnSendVideo;
    QAbstractButton* btnPauseVideo;
    QAbstractButton* btnStopVideo;
    QLabel* BarCaption;           // the skinned title bar's caption
    QWidget* window;              // gets the same caption
    const QComboBox* cmboBroadcastTo;
};

// The addresses on the community host (a host name, optionally with ":port").
QUrl CommunityLoginUrl(const QString& host, ProgramVersion version);
QUrl CommunityWatchersUrl(const QString& host);
QUrl CommunityWatchersUrl(const QString& host, const QString& room);

// Whether text names a host, optionally with ":port", and nothing else.
bool IsCommunityHost(const QString& text);

// The page shown in place of a browser error when the site cannot be reached.
QString CommunityUnreachablePage(const QString& host, const QUrl& retry);

class CommunityPages : public QObject {
    Q_OBJECT
public:
    CommunityPages(AppState& state, const CommunityViews& views, ProgramVersion version,
                   QObject* parent = nullptr);

    // Loads the log-in page into WebBrowser1; its page is examined once it has loaded.
    void OpenCommunityLogin();
    // Loads the plain watchers page into WebBrowser2.
    void OpenWatchers();
    // The periodic refresh: the watchers of the chosen broadcast destination.
    void tmrWhosWatching_Timer();
    // Stops whatever either page is loading.
    void Stop();

private:
    void LoginPageFinished();
    void TakeLoginInputs(const QVariant& vendorFolders);
    void SignIn();
    void ShowIfUnreachable(QWebEngineView* view, const QWebEngineLoadingInfo& info);

    AppState& state_;
    CommunityViews views_;
    ProgramVersion version_;
};

} // namespace ov
