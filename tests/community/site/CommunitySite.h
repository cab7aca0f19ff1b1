#pragma once

// The real ov-community process on a free port of 127.0.0.1 with a data folder of the test's
// own, and a browser-like client for it (cookies kept, redirects not followed).

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <memory>

class QProcess;

namespace ovtest {

class CommunitySite {
public:
    // database: empty for SQLite in the data folder, else a postgresql:// address. Several
    // processes may share a data folder; each logs to its own file there, named by logName.
    CommunitySite(QString dataFolder, QString database = {},
                  QString logName = QStringLiteral("site.log"));
    ~CommunitySite();

    // Starts the process and waits until it listens; false when it did not (Log() says why).
    bool Start();
    QString Host() const; // "127.0.0.1:port"
    QString PicturesFolder() const { return data_ + QStringLiteral("/pictures"); }
    // What the process logged so far.
    QString Log() const;

private:
    QString LogFile() const;

    QString data_;
    QString database_;
    QString logName_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

struct Reply {
    int status = 0; // 0: no answer
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray Header(const QByteArray& name) const;
    QString Text() const { return QString::fromUtf8(body); }
    // The value of the first INPUT of that name, if the page has one.
    std::optional<QString> Input(const QString& name) const;
};

class SiteClient {
public:
    explicit SiteClient(QString host) : host_(std::move(host)) {}

    Reply Get(const QString& pathAndQuery,
              const QList<QPair<QByteArray, QByteArray>>& headers = {});
    Reply Post(const QString& pathAndQuery, const QByteArray& body, const QByteArray& contentType,
               const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Posts form fields; the visitor's form token is added unless withToken is false.
    Reply PostForm(const QString& path, QList<QPair<QString, QString>> fields,
                   bool withToken = true);
    // The form token: the value of the csrf cookie, loaded from the sign-up page when there is
    // none yet.
    QString FormToken();

    // Signs up (and so in); true when the site took it.
    bool SignUp(const QString& name, const QString& password);
    bool LogIn(const QString& name, const QString& password);
    // The upload folder the program would read from the log-in page; empty when signed out.
    QString Folder();

private:
    Reply Send(const QString& method, const QString& pathAndQuery, const QByteArray& body,
               const QList<QPair<QByteArray, QByteArray>>& headers);

    QString host_;
    QNetworkAccessManager network_;
};

// A small JPEG picture of one colour, told apart by `shade`.
QByteArray Jpeg(int shade);
// The body the program posts to the upload page for `picture`.
QByteArray ProgramBody(const QByteArray& picture);

} // namespace ovtest
