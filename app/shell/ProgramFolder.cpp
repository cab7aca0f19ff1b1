#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace ov {

QString ProgramFolder() {
    const QString home = qEnvironmentVariable("OV_WEBCAM_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QCoreApplication::applicationDirPath();
}

} // namespace ov
