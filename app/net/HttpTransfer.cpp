/*
 * Runs one HTTP GET or POST at a time through a QNetworkAccessManager and keeps the whole answer
 * to be read back in pieces. Execute starts the reply and a single-shot timer, and whichever comes
 * first, the reply's finished signal or the timer, releases the reply and emits Ended. A non-null
 * reply_ is the busy state that the other methods test, and only Release clears it.
 */
#include "net/HttpTransfer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

namespace ov {

namespace {

// Sets each "Name: value" line as a raw header, name as written, value trimmed. A line without
// a name, or one that still holds a lone CR or LF, is left out rather than passed on, so that
// no text can smuggle an extra header line into the request.
void SetHeaderLines(QNetworkRequest& request, const QString& headers) {
    const QStringList lines = headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(u':');
        // colon <= 0 drops a line without a colon and one that begins with it; "X-Key:  abc "
        // gives name "X-Key" and value "abc".
        if (colon <= 0 || line.contains(u'\r') || line.contains(u'\n'))
            continue;
        const QString name = line.left(colon).trimmed();
        if (name.isEmpty() || name.contains(u' ') || name.contains(u'\t'))
            continue;
        request.setRawHeader(name.toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }
}

TransferError ErrorOf(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The status is checked before reply.error(), so a 404 or 500 answer reports ErrorStatus
    // whatever the network layer says.
    if (status >= 400)
        return TransferError::ErrorStatus;
    switch (reply.error()) {
    case QNetworkReply::NoError:
        return TransferError::None;
    case QNetworkReply::ConnectionRefusedError:
        return TransferError::Refused;
    case QNetworkReply::HostNotFoundError:
        return TransferError::HostNotFound;
    case QNetworkReply::TimeoutError:
        return TransferError::TimedOut;
    case QNetworkReply::OperationCanceledError:
        return TransferError::Cancelled;
    default:
        return TransferError::Failed;
    }
}

} // namespace

HttpTransfer::HttpTransfer(std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent), timeLimit_(timeLimit) {
    // Single-shot, so the limit fires at most once for each transfer that Execute starts.
    limitTimer_.setSingleShot(true);
    connect(&limitTimer_, &QTimer::timeout, this, &HttpTransfer::OnTimeLimit);
}

HttpTransfer::~HttpTransfer() {
    Release();
}

bool HttpTransfer::StillExecuting() const {
    return reply_ != nullptr;
}

bool HttpTransfer::Execute(const QString& url, const QString& operation, const QByteArray& body,
                           const QString& headers) {
    if (StillExecuting())
        return false;
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const bool post = operation.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0;
    if (!post && operation.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0)
        return false;

    QNetworkRequest request(address);
    SetHeaderLines(request, headers);
    response_.clear();
    readOffset_ = 0;
    reply_ = post ? manager_.post(request, body) : manager_.get(request);
    connect(reply_, &QNetworkReply::finished, this, &HttpTransfer::OnFinished);
    limitTimer_.start(timeLimit_);
    return true;
}

QString HttpTransfer::GetChunk(int size) {
    if (size <= 0 || StillExecuting())
        return {};
    // mid stops at the end: from a 10-byte answer, GetChunk(4) three times gives 4, 4 and 2 bytes,
    // then empty.
    const QByteArray piece = response_.mid(readOffset_, size);
    readOffset_ += piece.size();
    return QString::fromLatin1(piece);
}

void HttpTransfer::Cancel() {
    Release();
}

void HttpTransfer::OnFinished() {
    // The status and the body are taken before Release, which disconnects the reply and hands it
    // to deleteLater.
    const TransferError error = ErrorOf(*reply_);
    response_ = reply_->readAll();
    readOffset_ = 0;
    Release();
    // Not busy any more when the handlers run: they may read the answer or start the next one.
    emit Ended(error);
}

void HttpTransfer::OnTimeLimit() {
    if (!StillExecuting())
        return;
    Release();
    emit Ended(TransferError::TimedOut);
}

void HttpTransfer::Release() {
    limitTimer_.stop();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    // reply_ is cleared before anything else, so the object is no longer busy. The reply is
    // disconnected before abort, so the finished signal that abort raises does not reach
    // OnFinished and emit a second Ended.
    reply_ = nullptr;
    reply->disconnect(this);
    if (reply->isRunning())
        reply->abort();
    // deleteLater rather than delete, because Release also runs from OnFinished, inside the
    // reply's own finished signal.
    reply->deleteLater();
}

} // namespace ov
