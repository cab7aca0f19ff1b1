#pragma once

// The test community site (http_site.py) run as a child process on 127.0.0.1, and a way to let
// the event loop run until something has happened.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace ovtest {

// Lets the event loop run until the condition holds or a generous bound has passed.
template <class Condition> bool PumpUntil(Condition condition) {
    const QDeadlineTimer bound(std::chrono::seconds(20));
    while (!condition() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

// One request as the site received it.
struct SiteRequest {
    QString method;
    QString target;
    QList<QPair<QString, QString>> headers; // in order, names as sent
    QByteArray body;

    // The values of every header of that name, in any letter case.
    QStringList Header(const QString& name) const {
        QStringList values;
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                values << v;
        return values;
    }
};

class HttpSiteProcess {
public:
    // folder holds the release files of held requests.
    explicit HttpSiteProcess(const QString& folder) : folder_(folder) {}
    ~HttpSiteProcess() {
        if (!process_)
            return;
        process_->kill();
        process_->waitForFinished();
    }

    // The port it listens on, 0 when it did not start.
    quint16 Start() {
        process_ = std::make_unique<QProcess>();
        process_->setStandardErrorFile(QProcess::nullDevice());
        process_->start(QStringLiteral(OV_SYSTEM_PYTHON),
                        {QStringLiteral(OV_HTTP_SITE_SCRIPT), folder_});
        if (!process_->waitForStarted())
            return 0;
        while (!process_->canReadLine())
            if (!process_->waitForReadyRead(20000))
                return 0;
        port_ = static_cast<quint16>(process_->readLine().trimmed().toUInt());
        QObject::connect(process_.get(), &QProcess::readyReadStandardOutput,
                         [this] { ReadEvents(); });
        ReadEvents();
        return port_;
    }

    QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(port_); }

    // Lets a request whose folder starts with "hold" be answered.
    bool Release(const QString& vendorFolder) const {
        QFile file(folder_ + QStringLiteral("/release-") + vendorFolder);
        return file.open(QIODevice::WriteOnly);
    }

    // Serves html as the page name (answered to a GET of any path ending in it).
    bool SetPage(const QString& name, const QString& html) const {
        QDir(folder_).mkpath(QStringLiteral("pages"));
        QFile file(folder_ + QStringLiteral("/pages/") + name);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(html.toUtf8()) == html.toUtf8().size();
    }
    // The site records a request before it answers it, so every request whose answer has come
    // is here: what the site wrote is read first, whether or not the event loop has run since.
    const QList<SiteRequest>& Requests() const {
        ReadEvents();
        return requests_;
    }
    // The targets of the requests the client closed before they were answered.
    const QStringList& Closed() const {
        ReadEvents();
        return closed_;
    }
    QStringList Targets() const {
        QStringList targets;
        for (const SiteRequest& r : Requests())
            targets << r.target;
        return targets;
    }

private:
    void ReadEvents() const {
        if (process_)
            process_->waitForReadyRead(0);
        while (process_->canReadLine()) {
            const QJsonObject event = QJsonDocument::fromJson(process_->readLine()).object();
            if (event.isEmpty())
                continue;
            if (event.value(QLatin1String("event")).toString() == QLatin1String("closed")) {
                closed_ << event.value(QLatin1String("target")).toString();
                continue;
            }
            SiteRequest request;
            request.method = event.value(QLatin1String("method")).toString();
            request.target = event.value(QLatin1String("target")).toString();
            for (const QJsonValue& pair : event.value(QLatin1String("headers")).toArray())
                request.headers.append(
                    {pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
            request.body =
                QByteArray::fromBase64(event.value(QLatin1String("body")).toString().toLatin1());
            requests_ << request;
        }
    }

    QString folder_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    mutable QList<SiteRequest> requests_;
    mutable QStringList closed_;
};

} // namespace ovtest
