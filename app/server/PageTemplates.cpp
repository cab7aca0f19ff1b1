#include "server/PageTemplates.h"

#include <algorithm>

namespace ov {

namespace {

constexpr int kMaxTimeLapseFrames = 9;

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace

QByteArray FormatNumber(double value) { return QByteArray::number(value, 'g', 15); }

QString BuildAppletFrames(const QString& imageBaseName, bool withBackgroundColour) {
    const QString crlf = QStringLiteral("\r\n");
    QString block = QStringLiteral("<applet codebase=") + Quoted({}) +
                    QStringLiteral(" code=") + Quoted(QStringLiteral("JViewer.class")) +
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
        block += QStringLiteral("<param name=bgcolor value=") +
                 Quoted(QStringLiteral("000000")) + QStringLiteral(">") + crlf;
    block += QStringLiteral("</applet>") + crlf;
    return block;
}

QString BuildWebCamList(const QStringList& sourceNames) {
    QString list;
    for (qsizetype i = 0; i < sourceNames.size(); ++i) {
        QString name = sourceNames[i];
        name.remove(QChar(u'\0'));
        name = name.trimmed();
        list += QStringLiteral("<option value=") + Quoted(QString::number(i)) +
                QStringLiteral(">") + name.toHtmlEscaped() + QStringLiteral("</option>");
    }
    return list;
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
    int count = timeLapseFrames.trimmed().toInt(&whole);
    if (!whole)
        count = 1;
    count = std::min(count, kMaxTimeLapseFrames);

    QByteArray insert;
    int k = 0;
    for (int i = 1; i <= count; ++i) {
        QByteArray copy = appletFrames;
        copy.replace("#InsertFrameCount#", QByteArray::number(i));
        copy.replace("#WCSpeed#", FormatNumber(broadcastInterval_ms));
        copy.replace("#ImageHeight#", QByteArray::number(imageHeight));
        copy.replace("#ImageWidth#", QByteArray::number(imageWidth));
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

QByteArray Substitute(QByteArray content, const TemplateValues& v) {
    content.replace("#broadcastrate#", FormatNumber(v.broadcastInterval_ms));
    content.replace("#WCSpeed#", FormatNumber(v.broadcastInterval_ms / 1000.0));
    content.replace("#WCImageBaseName#", v.imageBaseName);
    content.replace("#VidCap#", HtmlEscape(v.vidCap));
    content.replace("#VP#", HtmlEscape(v.viewPassword));
    content.replace("#WebCamList#", v.webCamList);
    content.replace("#WebCamWelcomeMessage#", v.welcomeMessage);
    content.replace("#ImageHeight#", QByteArray::number(v.imageHeight));
    content.replace("#ImageWidth#", QByteArray::number(v.imageWidth));
    content.replace("#AppletFramesInsert#", v.appletFramesInsert);
    content.replace("</body>", v.copyright + "\r\n</body>");
    return content;
}

} // namespace ov
