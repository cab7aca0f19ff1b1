#pragma once

// Reading one complete request into the values the server acts on: the path and query of the
// request line, the credentials offered in the cookie or a posted form, and the remote-control
// parameters. Pure: no file system, no sockets.

#include <QByteArray>

namespace ov {

struct RequestValues {
    QByteArray path;  // relative to the web root, without the leading "/" and the query
    QByteArray query; // after the first "?" of the request line's path
    bool isPost = false;
    bool isHead = false;

    // Offered credentials: from the cookie, replaced by a posted form that carries them.
    QByteArray VP;
    QByteArray AP;
    bool VPPosted = false;
    bool APPosted = false;

    // Where the request says it comes from and goes to: the header values, empty when absent.
    QByteArray host;
    QByteArray origin;
    QByteArray referer;
    QByteArray secFetchSite;

    // Remote control by query.
    QByteArray WCQ;
    QByteArray WCBC;
    QByteArray TS;

    // Remote control by form; values are decoded as browsers encode them.
    QByteArray VidCap;
    QByteArray VidCapChange;
    QByteArray WCSpeed;
    QByteArray WCSpeedChange;
    QByteArray VPChange;
    QByteArray VP1;
    QByteArray VP2;
    QByteArray WebCam;
    QByteArray WebCamChange;
    QByteArray WCWelcomeMessage;
    QByteArray WCWelcomeMessageChange;
};

// `data` is the whole request as collected: header, blank line and body.
RequestValues ParseRequest(const QByteArray& data);

} // namespace ov
