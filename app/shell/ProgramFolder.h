#pragma once

#include <QString>

namespace ov {

// The folder that holds the settings file and the web root folder: the folder named by
// OV_WEBCAM_HOME when it is set (read-only installs, tests), else the executable's folder.
QString ProgramFolder();

} // namespace ov
