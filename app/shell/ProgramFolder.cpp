/*
 * Chooses where the settings file and web root live. ProgramFolder tries a given home first. Next
 * it tries the executable's folder, if CanKeepFilesIn finds that folder and its existing .ini
 * files and WebRoot entry writable. Otherwise it uses the user data folder, creating it when
 * absent. WhyNotWritable answers each check by testing the nearest existing path with access.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ov {

namespace {

// The folder can take a new settings file and web root, and those already there can be
// rewritten.
bool CanKeepFilesIn(const QString& folder) {
    if (!QFileInfo(folder).isDir() || !WhyNotWritable(folder).isEmpty())
        return false;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if ((entry.fileName().endsWith(QLatin1String(".ini")) ||
             entry.fileName() == QLatin1String("WebRoot")) &&
            !WhyNotWritable(entry.filePath()).isEmpty())
            return false;
    return true;
}

QString UserDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Ov-WebCam");
    if (!QFileInfo::exists(folder)) {
        // The parent folders get default permissions; only the last folder is made with 0700.
        QDir().mkpath(QFileInfo(folder).path());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    return folder;
}

} // namespace

QString WhyNotWritable(const QString& path) {
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    // Walks up to the nearest existing folder; the root is its own parent, which ends the loop.
    // Example: for /srv/ov/new/a with only /srv/ov present, /srv/ov is tested.
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path())
        existing = QFileInfo(existing).path();
    if (::access(QFile::encodeName(existing).constData(), W_OK) == 0)
        return {};
    // errno here is the one left by the failed access call.
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString ProgramFolder(const QString& home, const QString& executableFolder) {
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    if (CanKeepFilesIn(executableFolder))
        return executableFolder;
    return UserDataFolder();
}

} // namespace ov
