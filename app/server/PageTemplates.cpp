/*
 * Fills page templates by plain text replacement and builds the fragments they take in. ReplaceAll
 * is the one primitive: Substitute runs it once per placeholder in a fixed order, and
 * BuildAppletFramesInsert runs it on numbered copies of the applet block, which Substitute then
 * places at "#AppletFramesInsert#". Typed and driver text is escaped on the way in; the welcome
 * message and the prebuilt fragments go in as they are.
 */
#include "server/PageTemplates.h"

#include <algorithm>
#include <string_view>

namespace ov {

namespace {

constexpr int kMaxTimeLapseFrames = 9;

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

void ReplaceAll(QByteArray& text, std::string_view placeholder, const QByteArray& value) {
    // std::string_view::find runs on memchr and memcmp; pages are scanned a dozen times for each
    // response, so this is where serving a page spends its time.
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    std::size_t found = view.find(placeholder);
    if (found == std::string_view::npos)
        return;
    QByteArray out;
    out.reserve(text.size() + value.size());
    std::size_t from = 0;
    while (found != std::string_view::npos) {
        out.append(view.data() + from, static_cast<qsizetype>(found - from));
        out.append(value);
        // The search resumes past the placeholder in the original text, so appended values are
        // never searched: replacing "#X#" with "#X#" in "a#X#b" ends after one match instead of
        // looping.
        from = found + placeholder.size();
        found = view.find(placeholder, from);
    }
    out.append(view.data() + from, static_cast<qsizetype>(view.size() - from));
    text = std::move(out);
}

QByteArray FormatNumber(double value) {
    // Fifteen significant digits with 'g': 1000 gives "1000", 2.5 gives "2.5", 1.0/3 gives
    // "0.333333333333333".
    return QByteArray::number(value, 'g', 15);
}

QString BuildAppletFrames(const QString& imageBaseName, bool withBackgroundColour) {
    const QString crlf = QStringLiteral("\r\n");
    QString block = QStringLiteral("<applet codebase=") + Quoted({}) + QStringLiteral(" code=") +
                    Quoted(QStringLiteral("JViewer.class")) +
                    QStringLiteral(" width=#ImageWidth# height=#ImageHeight# align=") +
                    Quoted(QStringLiteral("top")) + QStringLiteral(">") + crlf;
    block += QStringLiteral("<param name=image value=") +
             Quoted(imageBaseName + QStringLiteral("#InsertFrameCount#.jpg")) +
             QStringLiteral(">") + crlf;
    block += QStringLiteral("<param name=rate value=") + Quoted(QStringLiteral("#WCSpeed#")) +
             QStringLiteral(">") + crlf;
    block += QStringLiteral("<param name=scaletofit value=") + Quoted(QStringLiteral("true")) +
             QStringLiteral(">") + crlf;
    block += QStringLiteral("<param name=autosize value=") + Quoted(QStringLiteral("false")) +
             QStringLiteral(">") + crlf;
    block += QStringLiteral("<param name=autoupdate value=") + Quoted(QStringLiteral("true")) +
             QStringLiteral(">") + crlf;
    if (withBackgroundColour)
        block += QStringLiteral("<param name=bgcolor value=") + Quoted(QStringLiteral("000000")) +
                 QStringLiteral(">") + crlf;
    block += QStringLiteral("</applet>") + crlf;
    return block;
}

QString BuildHTMLCopyright(const QString& makerSite) {
    return QStringLiteral("<p style=\"text-align:center;font-family:Arial,sans-serif;"
                          "font-size:x-small\">Orvanta WebCam &copy; Orvanta. All rights "
                          "reserved. <a href=\"") +
           makerSite.toHtmlEscaped() + QStringLiteral("\">Orvanta on the web</a></p>");
}

QByteArray BuildAppletFramesInsert(const QByteArray& appletFrames, const QString& timeLapseFrames,
                                   double broadcastInterval_ms, int imageWidth, int imageHeight) {
    bool whole = false;
    // Spaces around the count are ignored: " 4 " gives four copies, "4x" one, "12" nine, and "0"
    // or a negative count none, the loop never running.
    int count = timeLapseFrames.trimmed().toInt(&whole);
    if (!whole)
        count = 1;
    count = std::min(count, kMaxTimeLapseFrames);

    QByteArray insert;
    int k = 0;
    // A count of 7 gives copies 1 to 7 with "<br><br>" after copies 3 and 6.
    for (int i = 1; i <= count; ++i) {
        QByteArray copy = appletFrames;
        // Each copy starts from the unfilled block, so copy i carries picture number i with the
        // same rate and size.
        ReplaceAll(copy, "#InsertFrameCount#", QByteArray::number(i));
        ReplaceAll(copy, "#WCSpeed#", FormatNumber(broadcastInterval_ms));
        ReplaceAll(copy, "#ImageHeight#", QByteArray::number(imageHeight));
        ReplaceAll(copy, "#ImageWidth#", QByteArray::number(imageWidth));
        insert += copy;
        if (++k == 3) {
            insert += "<br><br>";
            k = 0;
        }
    }
    return insert;
}

QByteArray HtmlEscape(const QByteArray& text) {
    return QString::fromUtf8(text).toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;")).toUtf8();
}

QByteArray AdminFeedbackHtml(const QStringList& lines) {
    if (lines.isEmpty())
        return {};
    QByteArray html = "<ul class=\"feedback\" role=\"status\">";
    for (const QString& line : lines)
        html += "<li>" + HtmlEscape(line.toUtf8()).replace('#', "&#35;") + "</li>";
    return html + "</ul>";
}

QByteArray Substitute(QByteArray content, const TemplateValues& v) {
    // Later rules scan what earlier ones inserted: a welcome message holding "#ImageWidth#" gets
    // the width, while one holding "#VidCap#" keeps it, that rule having already run.
    ReplaceAll(content, "#AdminFeedback#", v.adminFeedback);
    // One interval, two units: 2500 ms fills "#broadcastrate#" with 2500 and "#WCSpeed#" with 2.5.
    ReplaceAll(content, "#broadcastrate#", FormatNumber(v.broadcastInterval_ms));
    ReplaceAll(content, "#WCSpeed#", FormatNumber(v.broadcastInterval_ms / 1000.0));
    ReplaceAll(content, "#WCImageBaseName#", v.imageBaseName);
    ReplaceAll(content, "#VidCap#", HtmlEscape(v.vidCap));
    ReplaceAll(content, "#VP#", v.viewPasswordSet ? "set" : "none");
    ReplaceAll(content, "#AdminPasswordNote#",
               v.adminPasswordSet ? QByteArray() : QByteArray(kNoAdminPasswordNote));
    ReplaceAll(content, "#WebCamList#", v.webCamList);
    ReplaceAll(content, "#WebCamWelcomeMessage#", v.welcomeMessage);
    ReplaceAll(content, "#ImageHeight#", QByteArray::number(v.imageHeight));
    ReplaceAll(content, "#ImageWidth#", QByteArray::number(v.imageWidth));
    ReplaceAll(content, "#AppletFramesInsert#", v.appletFramesInsert);
    // Inserted text is not rescanned, so the footer's own "</body>" adds no second footer.
    ReplaceAll(content, "</body>", v.copyright + "\r\n</body>");
    return content;
}

QString WebCamListHtml(const QStringList& driverNames) {
    QString html;
    for (int i = 0; i < driverNames.size(); ++i) {
        QString name = driverNames[i];
        // Each option's value is its position from 0: {"Cam", "<b>"} gives option 0 "Cam" and
        // option 1 "&lt;b&gt;".
        name.remove(QChar(0));
        // Card names come from device drivers; they must not be able to add markup to the page.
        html += QStringLiteral("<option value=\"%1\">%2</option>")
                    .arg(i)
                    .arg(name.trimmed().toHtmlEscaped());
    }
    return html;
}

} // namespace ov
