#pragma once

// The three one-click actions that hand the broadcast to the desktop: open the program's own
// page in the browser, prepare an e-mail that invites a friend to it, and open the help page.
// The desktop starts whatever program is registered for the link; nothing is waited for and no
// result is checked, so a missing browser, mail program or help file simply has no effect.
//
// Usage by the main window:
//
//     sharing_ = std::make_unique<ov::SharingActions>(
//         ov::SharingActions::Views{serverRunning, messageSink, txtServerURL, txtViewPassword,
//                                   programFolder + "/WebRoot"},
//         desktopOpener);
//     connect(Image2, &QAbstractButton::clicked, [this] { sharing_->ViewPage(); });
//     connect(Image3, &QAbstractButton::clicked, [this] { sharing_->EmailInvitation(); });
//     connect(btnHelp, &QAbstractButton::clicked, [this] { sharing_->OpenHelp(); });
//
// Every reference and pointer in Views, and the opener, must outlive the actions.

#include <QString>

#include <functional>

class QLineEdit;
class QUrl;

namespace ov {

class MessageSink;

// Hands a URL to the desktop. Tests put a recorder in its place so that nothing is opened.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void OpenUrl(const QUrl& url) = 0;
};

// The desktop's own opener: the browser, mail program or viewer registered for the URL.
class DesktopUrlOpener final : public UrlOpener {
public:
    void OpenUrl(const QUrl& url) override;
};

class SharingActions {
public:
    struct Views {
        std::function<bool()> serverRunning; // whether the web server is serving
        MessageSink& messages;
        const QLineEdit* txtServerURL;    // the address the web server can be reached under
        const QLineEdit* txtViewPassword; // the viewer password; empty means none
        QString webRoot;                  // the folder that holds the shipped "help.htm"
    };

    SharingActions(const Views& views, UrlOpener& opener);

    // Opens the own page in the browser, or says why it cannot (Image2).
    void ViewPage();
    // Opens the mail program with an invitation to the own page (Image3). Only the address is
    // needed: the invitation may be written before the server is started.
    void EmailInvitation();
    // Opens the help page of the web root (btnHelp).
    void OpenHelp();

private:
    Views views_;
    UrlOpener& opener_;
};

} // namespace ov
