#pragma once

// The pages of the web root are templates: each time one is sent, its placeholders are filled
// from the live settings. This file also builds the three HTML fragments the program keeps
// ready: the applet block that shows the live picture, the capture-source option list and the
// page footer.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string_view>

namespace ov {

// A number as pages show it: decimal with "." and no trailing zeros (1000, 0.5, 1.5).
QByteArray FormatNumber(double value);

// The applet block, seven CRLF-ended lines (eight with the background colour line that every
// broadcast start adds). Its "#InsertFrameCount#", "#WCSpeed#", "#ImageWidth#" and
// "#ImageHeight#" are filled per copy by BuildAppletFramesInsert.
QString BuildAppletFrames(const QString& imageBaseName, bool withBackgroundColour);

// The option list of the capture sources for the administration page, each value its list
// position.
QString WebCamListHtml(const QStringList& driverNames);

// The footer paragraph placed before every "</body>": the maker's line and a link to `makerSite`.
QString BuildHTMLCopyright(const QString& makerSite);

// One copy of the applet block per time-lapse picture, numbered from 1, a "<br><br>" after every
// third. A count that is not a whole number gives one copy; counts are kept to the nine pictures
// the frame pipeline writes at most.
QByteArray BuildAppletFramesInsert(const QByteArray& appletFrames, const QString& timeLapseFrames,
                                   double broadcastInterval_ms, int imageWidth, int imageHeight);

// What the placeholders stand for in one response. Texts are UTF-8, as the pages declare.
struct TemplateValues {
    double broadcastInterval_ms = 0;
    QByteArray imageBaseName;
    QByteArray vidCap;             // plain text: written as HTML text
    bool viewPasswordSet = false;  // shown as "set" or "none", never the password itself
    bool adminPasswordSet = false; // without one, the administrator log-in says how to set it
    QByteArray webCamList;         // HTML
    QByteArray welcomeMessage;     // may hold HTML, which passes through
    int imageHeight = 0;
    int imageWidth = 0;
    QByteArray appletFramesInsert;
    QByteArray copyright;
    QByteArray adminFeedback; // HTML (AdminFeedbackHtml), empty but after a remote control
};

// The administrator log-in page's note while no administrator password is set.
inline constexpr char kNoAdminPasswordNote[] =
    "\n<p style=\"color:#ffd479\">No administrator password is set, so only the computer that runs "
    "the "
    "WebCam may administer it. Set an administrator password in the program's web server "
    "panel first.</p>";

// The administration page's account of what a request changed, corrected or refused: a list
// announced to screen readers as a status, or empty for no lines. No "#" is left in it, so no
// later placeholder rule finds one of its own in a typed value.
QByteArray AdminFeedbackHtml(const QStringList& lines);

// Fills the thirteen placeholders in their fixed order, "#AdminFeedback#" first; each rule sees
// what the rules before it inserted, placeholders are case-sensitive, and the footer goes before
// every "</body>".
QByteArray Substitute(QByteArray content, const TemplateValues& values);

// Replaces every occurrence of `placeholder`, left to right; the inserted values are not scanned
// again.
void ReplaceAll(QByteArray& text, std::string_view placeholder, const QByteArray& value);

// Text for an HTML text or attribute context.
QByteArray HtmlEscape(const QByteArray& text);

} // namespace ov
