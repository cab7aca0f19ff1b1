#pragma once

// The community upload: at the end of every frame tick the newest picture is posted to the
// community site, as a two-part body the site's upload page reads, one upload at a time; the
// site's answers are drained while the log-in page is being watched.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QTimer;

namespace ov {

class CommunityPages;
class HttpTransfer;
struct PictureFiles;
enum class TransferError;

// The upload body: a part naming the picture ("FILE1=" + pathText) and a part carrying its
// bytes, each with its own type and length lines, between "--BOUNDARY" lines. The text is sent
// as UTF-8; each length line gives its part's length in bytes.
QByteArray CommunityUploadBody(const QString& pathText, const QByteArray& picture);

// The request header lines for a body of bodyLength bytes, separated by CR LF.
QString CommunityUploadHeaders(qsizetype bodyLength);

// The upload page of the site; the folder is inserted as it is.
QString CommunityUploadUrl(const QString& host, const QString& vendorFolder,
                           std::optional<int> room);

class CommunityUpload : public QObject {
    Q_OBJECT
public:
    // frameTimer is switched on when an upload finds the transfer taken; may be null.
    CommunityUpload(CommunityPages& pages, const PictureFiles& files, HttpTransfer& transfer,
                    QTimer* frameTimer, QObject* parent = nullptr);

    // Posts the newest picture, unless the user is not signed in, a transfer is still busy or
    // the picture is missing.
    void UploadToCommunity();

    // A transfer has ended: while the site's replies are being checked, a complete answer is
    // read through.
    void OnTransferEnded(TransferError error);

private:
    CommunityPages& pages_;
    const PictureFiles& files_;
    HttpTransfer& transfer_;
    QTimer* frameTimer_;
};

} // namespace ov
