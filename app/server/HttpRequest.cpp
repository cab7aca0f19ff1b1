#include "server/HttpRequest.h"

#include "net/UrlCodec.h"

#include <QByteArrayView>
#include <QList>

namespace ov {

namespace {

QByteArray TrimSpaces(QByteArray text) {
    while (text.startsWith(' '))
        text.remove(0, 1);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// The path of the request line: the text between the first two spaces of the data.
QByteArray RequestLinePath(const QByteArray& data) {
    const qsizetype s1 = data.indexOf(' ');
    if (s1 < 0)
        return {};
    const qsizetype s2 = data.indexOf(' ', s1 + 1);
    if (s2 < 0)
        return {};
    return TrimSpaces(data.mid(s1, s2 - s1));
}

// The header values the server reads, found in one pass over the header lines (up to the blank
// line; never the body). A name matches in any letter case; values are trimmed. Of a name that
// appears more than once the first line counts, except for the cookies: a client (or a proxy
// passing on an HTTP/2 request) may split them over several lines, which are read as one.
struct HeaderFields {
    QList<QByteArray> cookies;
    QByteArray host;
    QByteArray origin;
    QByteArray referer;
    QByteArray secFetchSite;
};

HeaderFields ReadHeaderFields(const QByteArray& data) {
    struct Field {
        QByteArrayView name;
        QByteArray* value;
        bool found = false;
    };
    HeaderFields fields;
    Field singles[] = {{"Host", &fields.host},
                       {"Origin", &fields.origin},
                       {"Referer", &fields.referer},
                       {"Sec-Fetch-Site", &fields.secFetchSite}};
    constexpr QByteArrayView kCookie = "Cookie";

    qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        end = data.size();
    const char* text = data.constData();
    qsizetype line = data.indexOf('\n');
    while (line >= 0 && line < end) {
        const qsizetype begin = line + 1;
        qsizetype next = data.indexOf('\n', begin);
        if (next < 0 || next > end)
            next = end;
        const qsizetype inLine = QByteArrayView(text + begin, next - begin).indexOf(':');
        const qsizetype colon = inLine > 0 ? begin + inLine : -1;
        if (colon > 0) {
            const QByteArrayView name(text + begin, colon - begin);
            const auto value = [&] { return data.mid(colon + 1, next - colon - 1).trimmed(); };
            const auto is = [&name](QByteArrayView wanted) {
                return name.size() == wanted.size() &&
                       name.compare(wanted, Qt::CaseInsensitive) == 0;
            };
            if (is(kCookie)) {
                fields.cookies << value();
            } else {
                for (Field& field : singles) {
                    if (!field.found && is(field.name)) {
                        *field.value = value();
                        field.found = true;
                        break;
                    }
                }
            }
        }
        line = next < end ? next : -1;
    }
    return fields;
}

// The cookies' text, with "; " turned into "&" so that it reads like a query.
QByteArray CookieText(const QList<QByteArray>& cookieLines) {
    return cookieLines.join("; ").replace("; ", "&");
}

// Whether the request starts with `prefix`, in any letter case.
bool StartsWithCaseBlind(QByteArrayView data, QByteArrayView prefix) {
    return data.size() >= prefix.size() &&
           data.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The last line of the request, which holds a posted form's fields.
QByteArray FormBody(QByteArray data) {
    if (data.endsWith('\n'))
        data.chop(1);
    if (data.endsWith('\r'))
        data.chop(1);
    const qsizetype lastLf = data.lastIndexOf('\n');
    return lastLf >= 0 ? data.mid(lastLf + 1) : data;
}

// A parameter's value when the text carries a pair with exactly that name. Names are tested
// case-sensitively before the (case-blind) lookup, so that "wcq=l" is not a command; testing
// pair names rather than the raw text keeps a value such as "CAPTURE" from counting as "AP".
void LookUp(const QByteArray& text, const QByteArray& name, QByteArray& value) {
    if (HasParameterNamed(text, name))
        value = GetParameter(text, name);
}

void LookUpForm(const QByteArray& body, const QByteArray& name, QByteArray& value) {
    if (HasParameterNamed(body, name))
        value = FormDecode(GetParameter(body, name));
}

} // namespace

RequestValues ParseRequest(const QByteArray& data) {
    RequestValues r;
    r.path = RequestLinePath(data);
    if (r.path.startsWith('/'))
        r.path.remove(0, 1);
    if (const qsizetype q = r.path.indexOf('?'); q >= 0) {
        r.query = r.path.mid(q + 1);
        r.path.truncate(q);
    }

    HeaderFields header = ReadHeaderFields(data);
    const QByteArray cookie = CookieText(header.cookies);
    if (!cookie.isEmpty()) {
        // The server writes cookie values encoded (see CookieHeaders), so they are decoded here.
        QByteArray value;
        LookUp(cookie, "VP", value);
        if (!value.isEmpty())
            r.VP = URLDecode(value);
        value.clear();
        LookUp(cookie, "AP", value);
        if (!value.isEmpty())
            r.AP = URLDecode(value);
    }

    r.host = std::move(header.host);
    r.origin = std::move(header.origin);
    r.referer = std::move(header.referer);
    r.secFetchSite = std::move(header.secFetchSite);
    r.isHead = StartsWithCaseBlind(data, "HEAD ");

    if (!r.query.isEmpty()) {
        LookUp(r.query, "WCQ", r.WCQ);
        LookUp(r.query, "WCBC", r.WCBC);
        LookUp(r.query, "TS", r.TS);
    }

    if (StartsWithCaseBlind(data, "POST")) {
        r.isPost = true;
        // The posted path is taken from "POST /" on, and not split at "?".
        const qsizetype space = data.indexOf(' ', 5);
        if (space >= 6)
            r.path = data.mid(6, space - 6);

        const QByteArray body = FormBody(data);
        r.VPPosted = HasParameterNamed(body, "VP");
        r.APPosted = HasParameterNamed(body, "AP");
        LookUpForm(body, "VP", r.VP);
        LookUpForm(body, "AP", r.AP);
        LookUpForm(body, "VidCap", r.VidCap);
        LookUpForm(body, "VidCapChange", r.VidCapChange);
        LookUpForm(body, "WCSpeed", r.WCSpeed);
        LookUpForm(body, "WCSpeedChange", r.WCSpeedChange);
        LookUpForm(body, "VPChange", r.VPChange);
        LookUpForm(body, "VP1", r.VP1);
        LookUpForm(body, "VP2", r.VP2);
        LookUpForm(body, "WebCam", r.WebCam);
        LookUpForm(body, "WebCamChange", r.WebCamChange);
        LookUpForm(body, "WCWelcomeMessage", r.WCWelcomeMessage);
        LookUpForm(body, "WCWelcomeMessageChange", r.WCWelcomeMessageChange);
    }
    return r;
}

} // namespace ov
