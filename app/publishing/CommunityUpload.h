#pragma once

// The community upload: at the end of every frame tick the newest picture is posted to the
// community site through Inet1, as a two-part body the site's upload page reads, one upload at
// a time; the site's answers are drained while the log-in page is being watched.

#include <QByteArray>
#include <QObject>
#include <QString>

class QComboBox;
class QTimer;

namespace ov {

struct AppState;
class HttpTransfer;
enum class TransferError;

// The upload body: a part naming the picture ("FILE1=" + pathText) and a part carrying its
// bytes, each with its own type and length lines, between "--BOUNDARY" lines. The text is sent
// as UTF-8; each length line gives its part's length in bytes.
QByteArray CommunityUploadBody(const QString& pathText, const QByteArray& picture);

// The request header lines for a body of bodyLength bytes, separated by CR LF.
QString CommunityUploadHeaders(qsizetype bodyLength);

// The upload page of the site; folder and room are inserted as they are.
QString CommunityUploadUrl(const QString& host, const QString& vendorFolder, const QString& room);

class CommunityUpload : public QObject {
    Q_OBJECT
public:
    // Timer1 is the frame timer, switched on when an upload finds Inet1 taken; may be null.
    CommunityUpload(AppState& state, HttpTransfer& Inet1, const QComboBox& cmboBroadcastTo,
                    QTimer* Timer1, QObject* parent = nullptr);

    // Posts the newest picture, unless the user is not logged in, a transfer is still busy or
    // the picture is missing.
    void UploadToCommunity();

    // A transfer has ended: while the site's replies are being checked, a complete answer is
    // read through.
    void OnTransferEnded(TransferError error);

private:
    AppState& state_;
    HttpTransfer& inet1_;
    const QComboBox& cmboBroadcastTo_;
    QTimer* timer1_;
};

} // namespace ov
