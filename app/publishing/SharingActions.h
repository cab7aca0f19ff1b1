#pragma once

// The three one-click actions that hand the broadcast to the desktop: open the program's own
// page in the browser, prepare an e-mail that invites a friend to it, and open the help page.
// The desktop starts whatever program is registered for the link; nothing is waited for. When
// the desktop cannot open the help page at all, a message says where the file is.
//
// The window builds the actions from what it shows (is the server running, its address, the
// viewer password) and runs them from its "view my page", "e-mail invitation" and help buttons.
// The message sink and the opener must outlive the actions.

#include <QString>

#include <functional>

class QUrl;

namespace ov {

class MessageSink;

// Hands a URL to the desktop. Tests put a recorder in its place so that nothing is opened.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no program could be started for the URL.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The desktop's own opener: the browser, mail program or viewer registered for the URL.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool OpenUrl(const QUrl& url) override;
};

class SharingActions {
public:
    // What the actions read at the moment of a click.
    struct Sources {
        std::function<bool()> serverRunning;
        std::function<QString()> serverUrl;    // the address the web server can be reached under
        std::function<QString()> viewPassword; // the viewer password; empty means none
        MessageSink& messages;
        QString webRoot; // the folder that holds the shipped "help.htm"
    };

    SharingActions(Sources sources, UrlOpener& opener);

    // Opens the own page in the browser, or says why it cannot.
    void ViewPage();
    // Opens the mail program with an invitation to the own page. Only the address is needed:
    // the invitation may be written before the server is started.
    void EmailInvitation();
    // Opens the help page of the web root (btnHelp); when no browser can be started, says
    // where the page is.
    void OpenHelp();

private:
    Sources sources_;
    UrlOpener& opener_;
};

} // namespace ov
