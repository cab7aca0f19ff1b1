#include "server/WebRootPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ov {

QStringList ShippedPageNames() {
    return {QStringLiteral("index.htm"),         QStringLiteral("404.htm"),
            QStringLiteral("ViewPassword.htm"),  QStringLiteral("AdminDedAzaZer.htm"),
            QStringLiteral("AdminPassword.htm"), QStringLiteral("help.htm")};
}

QStringList InstallWebRootPages(const QString& webRoot) {
    QStringList failed;
    const QDir root(webRoot);
    if (!root.exists() && !QDir().mkpath(webRoot))
        return ShippedPageNames();
    for (const QString& name : ShippedPageNames()) {
        const QString target = root.filePath(name);
        // A link or a folder of that name counts as present too: it is the user's. An empty file
        // is no page anyone made: a write that failed part-way left it, and it is replaced.
        const QFileInfo present(target);
        if (present.isSymLink() || (present.exists() && !(present.isFile() && present.size() == 0)))
            continue;
        QFile shipped(QStringLiteral(":/webroot/") + name);
        // Unbuffered, so that a full disk fails the write itself and the page is never put in
        // place half written.
        QSaveFile page(target);
        if (!shipped.open(QIODevice::ReadOnly) ||
            !page.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            page.write(shipped.readAll()) != shipped.size() || !page.commit())
            failed << name;
    }
    return failed;
}

} // namespace ov
