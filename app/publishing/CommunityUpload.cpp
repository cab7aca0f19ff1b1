#include "publishing/CommunityUpload.h"

#include "broadcast/PictureFiles.h"
#include "net/HttpTransfer.h"
#include "publishing/CommunityPages.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace ov {

namespace {

constexpr int kDrainPieceSize = 1024;

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kBoundaryLine = QByteArrayLiteral("--BOUNDARY\r\n");

QByteArray LengthLine(qsizetype length) {
    return QByteArrayLiteral("Content-length: ") + QByteArray::number(length) + kCrLf;
}

} // namespace

QByteArray CommunityUploadBody(const QString& pathText, const QByteArray& picture) {
    const QByteArray path = pathText.toUtf8();
    const QByteArray nameField = QByteArrayLiteral("FILE1=") + path;
    QByteArray body;
    body.reserve(picture.size() + 2 * path.size() + 200);
    body += kBoundaryLine;
    body += QByteArrayLiteral("Content-type: application/x-www-form-urlencoded\r\n");
    body += LengthLine(nameField.size());
    body += kCrLf;
    body += nameField + kCrLf;
    body += kBoundaryLine;
    body += QByteArrayLiteral("Content-type: application/upload; filename=") + path + kCrLf;
    body += LengthLine(picture.size());
    body += kCrLf;
    body += picture + kCrLf;
    body += QByteArrayLiteral("--BOUNDARY--");
    return body;
}

QString CommunityUploadHeaders(qsizetype bodyLength) {
    return QStringLiteral("Content-type: multipart/mixed; boundary=BOUNDARY\r\nContent-length: ") +
           QString::number(bodyLength);
}

QString CommunityUploadUrl(const QString& host, const QString& vendorFolder,
                           std::optional<int> room) {
    return QStringLiteral("http://") + host + QStringLiteral("/WebCamUpload.asp?VF=") +
           vendorFolder + QStringLiteral("&WCR=") + RoomParameter(room);
}

CommunityUpload::CommunityUpload(CommunityPages& pages, const PictureFiles& files,
                                 HttpTransfer& transfer, QTimer* frameTimer, QObject* parent)
    : QObject(parent), pages_(pages), files_(files), transfer_(transfer), frameTimer_(frameTimer) {
    connect(&transfer_, &HttpTransfer::Ended, this, &CommunityUpload::OnTransferEnded);
}

void CommunityUpload::UploadToCommunity() {
    if (transfer_.StillExecuting() || pages_.state().vendorFolder.isEmpty())
        return;
    const std::optional<int> room = pages_.ChooseRoom();

    // The site is told the path in lower case, but the file is read under its real name: on a
    // case-sensitive file system the lower-cased path names no file.
    const QString joined = files_.BitmapPath();
    if (joined.isEmpty())
        return;
    const QString jpg = QStringLiteral(".jpg");
    const QString bmp = QStringLiteral(".bmp");
    const QString picturePath = QString(joined).replace(bmp, jpg);
    const QString pathText = joined.toLower().replace(bmp, jpg);
    QFile file(picturePath);
    if (!QFileInfo(picturePath).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray body = CommunityUploadBody(pathText, file.readAll());

    const CommunityState& site = pages_.state();
    const QString url = CommunityUploadUrl(site.host, site.vendorFolder, room);
    if (!transfer_.Execute(url, QStringLiteral("Post"), body,
                           CommunityUploadHeaders(body.size())) &&
        transfer_.StillExecuting() && frameTimer_ && !frameTimer_->isActive())
        frameTimer_->start();
}

void CommunityUpload::OnTransferEnded(TransferError error) {
    if (transfer_.StillExecuting() || !pages_.state().checkingAnswers)
        return;
    if (error != TransferError::None)
        return;
    // The answer itself is of no use; it is read through so that the next one starts afresh.
    // It is already in memory, so reading takes no time and nothing else needs to run between
    // the pieces.
    while (!transfer_.GetChunk(kDrainPieceSize).isEmpty()) {
    }
}

} // namespace ov
