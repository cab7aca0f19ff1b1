#include "server/RequestOrigin.h"

#include "server/HttpRequest.h"

#include <QUrl>

namespace ov {

namespace {

// "host:port" of an absolute URL, lower-cased, with the scheme's port when it names none; empty
// for anything else.
QString Authority(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url.host().toLower() + u':' + QString::number(url.port(defaultPort));
}

bool SameAuthority(const QByteArray& url, const QString& host) {
    const QString named = Authority(QUrl(QString::fromLatin1(url), QUrl::StrictMode));
    return !named.isEmpty() && named == host;
}

} // namespace

bool IsCrossSite(const RequestValues& r) {
    if (!r.secFetchSite.isEmpty()) {
        const QByteArray site = r.secFetchSite.toLower();
        if (site != "same-origin" && site != "none")
            return true;
    }
    if (r.origin.isEmpty() && r.referer.isEmpty())
        return false;
    // The server speaks plain HTTP: a Host without a port means port 80.
    const QString host =
        r.host.isEmpty()
            ? QString()
            : Authority(QUrl(QStringLiteral("http://") + QString::fromLatin1(r.host) + u'/',
                             QUrl::StrictMode));
    if (!r.origin.isEmpty() && !SameAuthority(r.origin, host))
        return true;
    return !r.referer.isEmpty() && !SameAuthority(r.referer, host);
}

} // namespace ov
