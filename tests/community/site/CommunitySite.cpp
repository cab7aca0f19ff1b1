/*
 * Runs the community site as a child process on a loopback port and provides a blocking HTTP
 * client for tests. Start launches the binary and reads its output until it reports the port it
 * got. Host then gives the address that clients send to, and the destructor stops the process.
 * SiteClient sends each request and waits for the reply. It keeps cookies in its network manager,
 * so the ov_csrf token fetched by one request can be added to later forms. Jpeg and ProgramBody
 * build upload payloads.
 */
#include "CommunitySite.h"

#include "EventLoop.h"
#include "publishing/CommunityUpload.h"

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>

namespace ovtest {

CommunitySite::CommunitySite(QString dataFolder, QString database, QString logName)
    : data_(std::move(dataFolder)), database_(std::move(database)), logName_(std::move(logName)) {}

// Terminate asks politely with a 5-second grace, then kill and wait, so the child does not outlive
// the test.
CommunitySite::~CommunitySite() {
    if (!process_)
        return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished();
    }
}

bool CommunitySite::Start() {
    process_ = std::make_unique<QProcess>();
    // Stderr goes to a file in the data folder, which Log reads back; stdout stays readable for
    // the listening line.
    process_->setStandardErrorFile(LogFile());
    // Port 0 lets the system pick a free port, so runs do not collide; the real port is parsed
    // from the output.
    QStringList arguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                             QStringLiteral("--data"), data_};
    if (!database_.isEmpty())
        arguments << QStringLiteral("--database") << database_;
    process_->start(QStringLiteral(OV_COMMUNITY_BINARY), arguments);
    if (!process_->waitForStarted())
        return false;
    const QRegularExpression listening(
        QStringLiteral("^Listening on http://127\\.0\\.0\\.1:(\\d+)/"));
    QElapsedTimer waited;
    waited.start();
    // At most 20 seconds, and only while the child runs; a child that exits or never prints the
    // line yields false with port_ unset.
    while (waited.elapsed() < 20000 && process_->state() == QProcess::Running) {
        // Buffered lines are read first, because waitForReadyRead would wait for new data even
        // when a whole line is already buffered.
        if (!process_->canReadLine() && !process_->waitForReadyRead(200))
            continue;
        const auto match = listening.match(QString::fromUtf8(process_->readLine()));
        if (match.hasMatch()) {
            // The capture is digits only, so toUInt parses it.
            port_ = static_cast<quint16>(match.captured(1).toUInt());
            return true;
        }
    }
    return false;
}

QString CommunitySite::Host() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port_);
}

QString CommunitySite::LogFile() const {
    return data_ + QLatin1Char('/') + logName_;
}

QString CommunitySite::Log() const {
    QFile file(LogFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Header names compare case-insensitively, as HTTP defines; the first match wins, and a missing
// header gives an empty array.
QByteArray Reply::Header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Matches only this exact attribute order and quoting; the name is escaped so regex characters in
// it are taken literally, and the value is returned without entity decoding.
std::optional<QString> Reply::Input(const QString& name) const {
    const QRegularExpression input(
        QStringLiteral("<input type=\"[a-z]+\" name=\"%1\" value=\"([^\"]*)\">")
            .arg(QRegularExpression::escape(name)));
    const auto match = input.match(Text());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

Reply SiteClient::Send(const QString& method, const QString& pathAndQuery, const QByteArray& body,
                       const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkRequest request(QUrl(QStringLiteral("http://") + host_ + pathAndQuery));
    // Redirects are not followed, so tests see the 303 status and its Location header themselves.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = network_.sendCustomRequest(request, method.toLatin1(), body);
    WaitUntil([reply] { return reply->isFinished(); });
    Reply result;
    // A reply with no HTTP status, such as a failed connection, gives 0 here.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    // The manager owns the reply; deleteLater frees it the next time the event loop runs.
    reply->deleteLater();
    return result;
}

Reply SiteClient::Get(const QString& pathAndQuery,
                      const QList<QPair<QByteArray, QByteArray>>& headers) {
    return Send(QStringLiteral("GET"), pathAndQuery, {}, headers);
}

Reply SiteClient::Post(const QString& pathAndQuery, const QByteArray& body,
                       const QByteArray& contentType,
                       const QList<QPair<QByteArray, QByteArray>>& headers) {
    auto all = headers;
    // Appended after the caller's headers, and setRawHeader replaces an earlier header of the same
    // name, so this content type wins.
    all.append({QByteArrayLiteral("Content-Type"), contentType});
    return Send(QStringLiteral("POST"), pathAndQuery, body, all);
}

Reply SiteClient::PostForm(const QString& path, QList<QPair<QString, QString>> fields,
                           bool withToken) {
    if (withToken)
        fields.append({QStringLiteral("csrf"), FormToken()});
    QUrlQuery form;
    // Names and values are percent-encoded first, so an & or = inside a value cannot split or end
    // a field.
    for (const auto& [name, value] : fields)
        form.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                          QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return Post(path, form.toString(QUrl::FullyEncoded).toLatin1(),
                QByteArrayLiteral("application/x-www-form-urlencoded"));
}

// The token is the ov_csrf cookie for the site root; if there is none yet, one GET of /signup is
// made to obtain it, and an empty string comes back if it still is missing.
QString SiteClient::FormToken() {
    const auto token = [this] {
        const QUrl site(QStringLiteral("http://") + host_ + QLatin1Char('/'));
        for (const QNetworkCookie& cookie : network_.cookieJar()->cookiesForUrl(site))
            if (cookie.name() == "ov_csrf")
                return QString::fromLatin1(cookie.value());
        return QString();
    };
    if (token().isEmpty())
        Get(QStringLiteral("/signup"));
    return token();
}

bool SiteClient::SignUp(const QString& name, const QString& password) {
    // Only a 303 counts as success; any other status, including 0, gives false.
    return PostForm(QStringLiteral("/signup"),
                    {{QStringLiteral("name"), name}, {QStringLiteral("password"), password}})
               .status == 303;
}

bool SiteClient::LogIn(const QString& name, const QString& password) {
    return PostForm(QStringLiteral("/WebCamLoginForm.asp?verrev=.53&ver=1.2"),
                    {{QStringLiteral("name"), name}, {QStringLiteral("password"), password}})
               .status == 303;
}

QString SiteClient::Folder() {
    // A page without the input yields a marker text instead of an empty value, so a failed
    // comparison shows why.
    return Get(QStringLiteral("/WebCamLoginForm.asp?verrev=.53&ver=1.2"))
        .Input(QStringLiteral("VendorFolder"))
        .value_or(QStringLiteral("<no VendorFolder input>"));
}

QByteArray Jpeg(int shade) {
    // A 64 x 48 image of one colour taken from shade, so different shades give different JPEG
    // bytes.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(shade, 255 - shade, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QByteArray ProgramBody(const QByteArray& picture) {
    return ov::CommunityUploadBody(QStringLiteral("/home/ann/www/dedazazerimage1.jpg"), picture);
}

} // namespace ovtest
