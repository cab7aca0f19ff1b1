#pragma once

// The shared state of the program: the fields of the main window that several parts read
// and write. Kept apart from the window so that the lower parts can use it without knowing it.

#include <QString>

#include <array>

namespace ov {

struct AppState {
    // Broadcast flags (stopped at start-up).
    bool StopSendingVideo = true;
    bool PauseVideo = false;
    bool BroadcastingVideo = false;
    bool HidePreview = false;

    // Picture files, all in the web root folder.
    QString WCImageBaseName;
    QString WebFolder;
    QString SaveFrameName; // WCImageBaseName + "1.bmp"
    QString SaveFramePath; // web root folder with a trailing "/"

    // Frame timer period in milliseconds.
    double BroadcastInterval = 0;

    QString CaptionColor = QStringLiteral("FFFFFF"); // RRGGBB

    // Capture drivers found at start-up, stored from index 1 on.
    std::array<QString, 11> CaptureDriverNames;
    QString HTTPWebCamList;

    // Pages of the built-in web server.
    QString AppletFrames;
    QString HTMLCopyright;

    // Community site.
    QString WebRootURL;
    QString VendorFolder;
    QString WebCamRoom;
    bool CheckHTTPResults = false;
};

} // namespace ov
