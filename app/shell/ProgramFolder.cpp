#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace ov {

namespace {

bool CanWrite(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The folder can take a new settings file and web root, and those already there can be
// rewritten.
bool CanKeepFilesIn(const QString& folder) {
    const QDir dir(folder);
    if (!CanWrite(folder))
        return false;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if ((entry.fileName().endsWith(QLatin1String(".ini")) ||
             entry.fileName() == QLatin1String("WebRoot")) &&
            !CanWrite(entry.filePath()))
            return false;
    return true;
}

QString UserDataFolder() {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Ov-WebCam");
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).path());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    return folder;
}

} // namespace

QString ProgramFolder(const QString& home, const QString& executableFolder) {
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    if (CanKeepFilesIn(executableFolder))
        return executableFolder;
    return UserDataFolder();
}

} // namespace ov
