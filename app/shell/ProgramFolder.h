#pragma once

#include <QString>

namespace ov {

// The folder that holds the settings file and the web root folder, in this order:
//  - `home` when it is not empty (--home or OV_WEBCAM_HOME);
//  - `executableFolder` when the settings file and the web root folder can be written there
//    (a build tree, a portable copy);
//  - otherwise the user's data folder, $XDG_DATA_HOME/Ov-WebCam (~/.local/share/Ov-WebCam by
//    default), created readable by the user alone when it does not exist.
QString ProgramFolder(const QString& home, const QString& executableFolder);

// Why the file or folder `path` cannot be written by this process (the system's error text, for
// the path itself when it exists, else for the nearest folder above it that exists), or empty
// when nothing stops it.
QString WhyNotWritable(const QString& path);

} // namespace ov
