#include "server/ViewerTracker.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace ov {

namespace {

QDateTime ToSecond(const QDateTime& moment) {
    QDateTime truncated = moment;
    truncated.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    return truncated;
}

} // namespace

void ViewerTracker::Track(const QString& remoteAddress, const QDateTime& now) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.address == remoteAddress; });
    if (found != entries_.end()) {
        found->lastSeen = ToSecond(now);
        return;
    }
    entries_.push_back({remoteAddress, ToSecond(now)});
    ++viewersCurrent_;
    ++viewersTotal_;
}

void ViewerTracker::TimeOut(const QDateTime& now) {
    const auto expired = [&](const Entry& e) { return e.lastSeen.addSecs(kViewerTimeout_s) < now; };
    const auto removed = std::count_if(entries_.begin(), entries_.end(), expired);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), expired), entries_.end());
    viewersCurrent_ -= static_cast<int>(removed);
    if (entries_.empty())
        viewersCurrent_ = 0;
}

void ViewerTracker::Clear() {
    entries_.clear();
    viewersCurrent_ = 0;
}

QString ViewerTracker::WebCamViewers() const {
    QString list;
    for (const Entry& e : entries_)
        list += e.address + QLatin1Char(',') +
                e.lastSeen.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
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
