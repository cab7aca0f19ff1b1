#include "HttpSiteProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace ovtest {

HttpSiteProcess::HttpSiteProcess(const QString& folder) : folder_(folder) {}

HttpSiteProcess::~HttpSiteProcess() {
    if (!process_)
        return;
    process_->kill();
    process_->waitForFinished();
}

quint16 HttpSiteProcess::Start() {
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
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { ReadEvents(); });
    ReadEvents();
    return port_;
}

bool HttpSiteProcess::Release(const QString& vendorFolder) const {
    QFile file(folder_ + QStringLiteral("/release-") + vendorFolder);
    return file.open(QIODevice::WriteOnly);
}

bool HttpSiteProcess::SetPage(const QString& name, const QString& html) const {
    QDir(folder_).mkpath(QStringLiteral("pages"));
    QFile file(folder_ + QStringLiteral("/pages/") + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(html.toUtf8()) == html.toUtf8().size();
}

QStringList HttpSiteProcess::Targets() const {
    QStringList targets;
    for (const SiteRequest& r : Requests())
        targets << r.target;
    return targets;
}

const QList<SiteRequest>& HttpSiteProcess::Requests() const {
    ReadEvents();
    return requests_;
}

const QStringList& HttpSiteProcess::Closed() const {
    ReadEvents();
    return closed_;
}

void HttpSiteProcess::ReadEvents() const {
    if (!process_)
        return;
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

} // namespace ovtest
