#pragma once

// The asynchronous HTTP transfer of the community upload: one request at a time, its
// busy flag guarding against overlapping uploads, the answer read back in text pieces.
//
// Every transfer has a time limit: the frame pipeline grabs no frame while a transfer is busy,
// so a site that accepts the connection and never answers must not stall the broadcast.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QNetworkReply;

namespace ov {

// How a transfer ended.
enum class TransferError {
    None,         // the whole answer has arrived
    Refused,      // nothing listens at the address
    HostNotFound, // the host name does not resolve
    TimedOut,     // no whole answer within the time limit
    ErrorStatus,  // the site answered with an error status (4xx, 5xx)
    Cancelled,    // the network layer gave the request up
    Failed,       // any other failure of the connection
};

class HttpTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeLimit{30000};

    explicit HttpTransfer(std::chrono::milliseconds timeLimit = kTimeLimit,
                          QObject* parent = nullptr);
    ~HttpTransfer() override;

    // Busy from Execute until the answer has arrived, failed or been cancelled.
    bool StillExecuting() const;

    // Starts a request. operation is "POST" or "GET" in any letter case; headers are lines
    // "Name: value" separated by CR LF and are sent as given. Returns false, starting nothing,
    // while busy, for another operation, or when url is not an http or https address.
    bool Execute(const QString& url, const QString& operation, const QByteArray& body,
                 const QString& headers);

    // The next at most size characters of the answer's body (Latin-1); empty once all is read.
    QString GetChunk(int size);

    // Abandons the transfer in flight, without an Ended.
    void Cancel();

    std::chrono::milliseconds TimeLimit() const { return timeLimit_; }

signals:
    // The transfer has ended; the answer (also an error status's page) can be read now.
    void Ended(ov::TransferError error);

private:
    void OnFinished();
    void OnTimeLimit();
    // Lets go of the reply (aborting it if it still runs) and clears the busy state.
    void Release();

    std::chrono::milliseconds timeLimit_;
    QNetworkAccessManager manager_;
    QTimer limitTimer_;
    QNetworkReply* reply_ = nullptr; // the transfer in flight; owned by manager_ until released
    QByteArray response_;
    qsizetype readOffset_ = 0;
};

} // namespace ov
