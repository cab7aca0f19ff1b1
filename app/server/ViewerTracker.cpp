/*
 * Keeps viewers in a vector in order of arrival, with a hash from address to index that TimeOut
 * rebuilds after removing any entry. Track adds or refreshes a viewer, TimeOut expires them, and
 * ServerStatusText formats the counts for the status label.
 */
#include "server/ViewerTracker.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace ov {

void ViewerTracker::Track(const QString& remoteAddress, const QDateTime& now) {
    const qint64 second = now.toSecsSinceEpoch();
    // A known address only moves its last-seen second; the counts stay.
    if (const auto found = at_.constFind(remoteAddress); found != at_.cend()) {
        entries_[*found].lastSeen_s = second;
        return;
    }
    at_.insert(remoteAddress, entries_.size());
    entries_.push_back({remoteAddress, second});
    ++viewersCurrent_;
    ++viewersTotal_;
}

void ViewerTracker::TimeOut(const QDateTime& now) {
    const qint64 now_ms = now.toMSecsSinceEpoch();
    const auto expired = [&](const Entry& e) {
        // The comparison is in milliseconds: a viewer last seen at second 100 expires once now
        // passes 130.000 s, so at 130.5 s it goes and at exactly 130.0 s it stays.
        return (e.lastSeen_s + kViewerTimeout_s) * 1000 < now_ms;
    };
    const auto kept = std::remove_if(entries_.begin(), entries_.end(), expired);
    const auto removed = entries_.end() - kept;
    viewersCurrent_ -= static_cast<int>(removed);
    entries_.erase(kept, entries_.end());
    if (entries_.empty())
        viewersCurrent_ = 0;
    // The survivors shifted to fill the gaps, so the stored indices are rebuilt.
    if (removed > 0)
        IndexEntries();
}

void ViewerTracker::IndexEntries() {
    at_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        at_.insert(entries_[i].address, i);
}

void ViewerTracker::Clear() {
    entries_.clear();
    at_.clear();
    viewersCurrent_ = 0;
}

QString ViewerTracker::WebCamViewers() const {
    QString list;
    // Each moment is written in local time, to the second.
    for (const Entry& e : entries_)
        list += e.address + QLatin1Char(',') +
                QDateTime::fromSecsSinceEpoch(e.lastSeen_s)
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                QLatin1Char(';');
    return list;
}

QString ServerStatusText(const ServerStatus& s) {
    QString url = QStringLiteral(" URL: http://") + s.localAddress;
    if (s.port > 0 && s.port != 80)
        url += QLatin1Char(':') + QString::number(s.port);
    const QString started = s.started.isValid()
                                ? QLocale().toString(s.started.toLocalTime(), QLocale::ShortFormat)
                                : QString();
    const QStringList lines{
        s.running ? QStringLiteral("Server: RUNNING") : QStringLiteral("Server: STOPPED"),
        url,
        QStringLiteral(" Started: ") + started,
        QString(),
        QStringLiteral("Viewers Current: ") + QString::number(s.viewersCurrent),
        QStringLiteral("Viewers Total: ") + QString::number(s.viewersTotal),
        QString(),
        QStringLiteral("Current Connections: ") + QString::number(s.connections),
    };
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace ov
