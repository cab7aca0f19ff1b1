#include "publishing/SharingActions.h"

#include "broadcast/Actions.h"
#include "net/UrlCodec.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace ov {

namespace {

const QString kServerNotRunning = QStringLiteral(
    "Your WebCam Server is not running. Click the Start Server button and make sure your have "
    "started your WebCam Broadcast by clicking the Start button under the Broadcast Video "
    "heading.");

constexpr QChar kCR = QChar(13);
const QString kCRLF = QStringLiteral("\r\n");

// The invitation's text, line by line. The first line ends in a lone carriage return; the
// empty lines leave the user room to add a word of their own above the closing line.
QString InvitationBody(const QString& serverUrl, const QString& viewPassword) {
    QString body = QStringLiteral("To view my WebCam go to ") + serverUrl + QLatin1Char(' ') + kCR;
    if (!viewPassword.isEmpty())
        body += QStringLiteral("The password is :") + viewPassword + kCRLF;
    body += kCRLF.repeated(9);
    body += QStringLiteral("Sent with Ov-WebCam") + kCRLF;
    return body;
}

} // namespace

bool DesktopUrlOpener::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

SharingActions::SharingActions(Sources sources, UrlOpener& opener)
    : sources_(std::move(sources)), opener_(opener) {}

void SharingActions::ViewPage() {
    const QString url = sources_.serverUrl();
    if (url.isEmpty() || !sources_.serverRunning()) {
        sources_.messages.ShowMsgWindow(QStringLiteral("Cannot View WebCam Page Because:"),
                                        kServerNotRunning);
        return;
    }
    opener_.OpenUrl(QUrl(url));
}

void SharingActions::EmailInvitation() {
    const QString url = sources_.serverUrl();
    if (url.isEmpty()) {
        sources_.messages.ShowMsgWindow(QStringLiteral("Cannot eMail WebCam Page Because:"),
                                        kServerNotRunning);
        return;
    }
    // "Friends Email" holds the recipient's place for the user to overwrite. The encoder
    // escapes "&", "=", "?", "#", "%" and "+", so no password can end the body early.
    const QString body = InvitationBody(url, sources_.viewPassword());
    opener_.OpenUrl(QUrl(QStringLiteral("mailto:Friends Email?Subject=My WebCam Is Running&body=") +
                         URLEncode(body)));
}

void SharingActions::OpenHelp() {
    const QString page = QDir::cleanPath(sources_.webRoot + QStringLiteral("/help.htm"));
    if (!opener_.OpenUrl(QUrl::fromLocalFile(page)))
        sources_.messages.ShowMsgWindow(
            QStringLiteral("Help"),
            QStringLiteral("No browser could be started to show the help. The help page is the "
                           "file\n%1\nOpen it in a web browser.")
                .arg(QDir::toNativeSeparators(page)));
}

} // namespace ov
