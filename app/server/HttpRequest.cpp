#include "server/HttpRequest.h"

#include "net/UrlCodec.h"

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

// The values of the header lines named `name` (letter case aside), trimmed, in their order. Only
// the header is searched, never the body.
QList<QByteArray> HeaderValues(const QByteArray& data, const QByteArray& name) {
    QList<QByteArray> values;
    qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        end = data.size();
    qsizetype line = data.indexOf('\n');
    while (line >= 0 && line < end) {
        const qsizetype begin = line + 1;
        qsizetype next = data.indexOf('\n', begin);
        if (next < 0 || next > end)
            next = end;
        if (next - begin > name.size() && data[begin + name.size()] == ':' &&
            qstrnicmp(data.constData() + begin, name.constData(), name.size()) == 0)
            values << data.mid(begin + name.size() + 1, next - begin - name.size() - 1).trimmed();
        line = next < end ? next : -1;
    }
    return values;
}

// The value of the first header line named `name`, or empty.
QByteArray HeaderValue(const QByteArray& data, const QByteArray& name) {
    const QList<QByteArray> values = HeaderValues(data, name);
    return values.isEmpty() ? QByteArray() : values.front();
}

// The cookies' text, with "; " turned into "&" so that it reads like a query. A client (or a
// proxy passing on an HTTP/2 request) may write the header's name in any letter case and split
// the cookies over several lines; they are read as one.
QByteArray CookieText(const QByteArray& data) {
    return HeaderValues(data, "Cookie").join("; ").replace("; ", "&");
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

    const QByteArray cookie = CookieText(data);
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

    r.host = HeaderValue(data, "Host");
    r.origin = HeaderValue(data, "Origin");
    r.referer = HeaderValue(data, "Referer");
    r.secFetchSite = HeaderValue(data, "Sec-Fetch-Site");
    r.isHead = data.left(5).toUpper() == "HEAD ";

    if (!r.query.isEmpty()) {
        LookUp(r.query, "WCQ", r.WCQ);
        LookUp(r.query, "WCBC", r.WCBC);
        LookUp(r.query, "TS", r.TS);
    }

    if (data.left(4).toUpper() == "POST") {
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
