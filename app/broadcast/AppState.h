#pragma once

// What the built-in web server reads of the window: the parts of its pages, which the window
// fills, and the server's own running state.

#include <QString>

namespace ov {

struct AppState {
    // The base name of the broadcast's pictures (see PictureFiles).
    QString WCImageBaseName;

    // Interval between two pictures in milliseconds (the broadcast state's, kept here for the
    // server's pages).
    double BroadcastInterval = 0;

    // The capture sources as the options of a selection list.
    QString HTTPWebCamList;

    // Pages of the built-in web server.
    QString AppletFrames;
    QString HTMLCopyright;
};

} // namespace ov
