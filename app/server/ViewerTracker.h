#pragma once

// Who is watching: a viewer is a remote address that fetched a picture in the last 30 seconds.
// Counts the current and the total viewers; the status text shows them with the server's
// address and open connections.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <vector>

namespace ov {

class ViewerTracker {
public:
    static constexpr qint64 kViewerTimeout_s = 30;

    // A picture was sent to `remoteAddress` at `now`: refresh its entry or add a new viewer.
    void Track(const QString& remoteAddress, const QDateTime& now);
    // Drops the viewers last seen more than 30 seconds before `now`.
    void TimeOut(const QDateTime& now);
    // Server start: the current count restarts; the total keeps counting.
    void ResetCurrent() { viewersCurrent_ = 0; }
    // Server stop: the list is emptied and the current count restarts.
    void Clear();

    int ViewersCurrent() const { return viewersCurrent_; }
    int ViewersTotal() const { return viewersTotal_; }
    // The list as text: address, ",", moment, ";" per viewer.
    QString WebCamViewers() const;

private:
    struct Entry {
        QString address;
        qint64 lastSeen_s; // since the epoch
    };
    void IndexEntries();

    std::vector<Entry> entries_;      // in the order the viewers came
    QHash<QString, std::size_t> at_; // an address's place in entries_
    int viewersCurrent_ = 0;
    int viewersTotal_ = 0;
};

struct ServerStatus {
    bool running = false;
    QString localAddress;
    quint32 port = 0;
    QDateTime started; // null before the first start
    int viewersCurrent = 0;
    int viewersTotal = 0;
    int connections = 0;
};

// The eight lines of the status label, joined by CRLF. The start time is written as local time
// in the default locale's short date-and-time form; before the first start it is empty.
QString ServerStatusText(const ServerStatus& status);

} // namespace ov
