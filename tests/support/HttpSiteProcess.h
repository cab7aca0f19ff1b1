#pragma once

// The test community site (http_site.py beside this file) run as a child process on 127.0.0.1,
// with the requests it received.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace ovtest {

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
    explicit HttpSiteProcess(const QString& folder);
    ~HttpSiteProcess();

    // The port it listens on, 0 when it did not start.
    quint16 Start();

    QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(port_); }

    // Lets a request whose folder starts with "hold" be answered.
    bool Release(const QString& vendorFolder) const;

    // Serves html as the page name (answered to a GET of any path ending in it).
    bool SetPage(const QString& name, const QString& html) const;
    // The site records a request before it answers it, so every request whose answer has come
    // is here: what the site wrote is read first, whether or not the event loop has run since.
    const QList<SiteRequest>& Requests() const;
    // The targets of the requests the client closed before they were answered.
    const QStringList& Closed() const;
    QStringList Targets() const;

private:
    void ReadEvents() const;

    QString folder_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    mutable QList<SiteRequest> requests_;
    mutable QStringList closed_;
};

} // namespace ovtest
