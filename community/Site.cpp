#include "Site.h"

#include "Csrf.h"
#include "Http.h"

#include <QDateTime>

namespace ovsite {

qint64 Site::Now() {
    return QDateTime::currentSecsSinceEpoch();
}

Visitor Visitor::Of(const QHttpServerRequest& request, const Site& site) {
    Visitor visitor;
    visitor.address = ClientAddress(request);
    visitor.sessionToken = CookieValue(request, Sessions::kCookieName);
    visitor.member = site.sessions.MemberOf(visitor.sessionToken, Site::Now());
    visitor.csrfCookie = CookieValue(request, csrf::kCookieName);
    visitor.csrf = csrf::TokenFor(visitor.csrfCookie);
    return visitor;
}

bool Visitor::Genuine(const QUrlQuery& form) const {
    return csrf::Accepts(csrfCookie, form.queryItemValue(csrf::kFieldName, QUrl::FullyDecoded));
}

QHttpServerResponse Visitor::Attach(QHttpServerResponse&& response) const {
    if (csrf::IsNew(csrfCookie, csrf))
        response.addHeader("Set-Cookie", csrf::Cookie(csrf));
    return std::move(response);
}

} // namespace ovsite
