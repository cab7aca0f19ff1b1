#pragma once

// Everything a response depends on, as the program holds it at one moment. The server asks its
// host for one per request and decides on it alone; it never reaches into the window.

#include "server/AccessRules.h"

#include <QSize>
#include <QString>

namespace ov {

struct PageSnapshot {
    Passwords passwords;     // viewer and administrator; empty means none
    QString caption;         // the picture's caption, plain text
    QString welcomeMessage;  // plain text; HTML in it passes through to the pages
    QString timeLapseFrames; // the time-lapse count as typed
    double broadcastInterval_ms = 0;
    QString pictureBaseName; // the pictures are <base name><n>.jpg
    QString appletFrames;    // the picture block of the pages (BuildAppletFrames)
    QString sourceOptions;   // the capture sources as HTML options (WebCamListHtml)
    int sourceCount = 0;     // capture sources the remote control may choose from
    QString footer;          // placed before every "</body>"
    QSize pictureSize;       // of the pictures written, in pixels

    bool operator==(const PageSnapshot&) const = default;
};

} // namespace ov
