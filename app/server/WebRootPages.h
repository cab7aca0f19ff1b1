#pragma once

// The pages the program ships for its web root: the viewer page, the not-found page, the two
// log-in pages, the administration page and the help page. They are compiled into the program
// and written into the web root when missing or empty; a page already there with content is never
// overwritten, so the user's own changes survive.

#include <QString>
#include <QStringList>

namespace ov {

// The page names, as served.
QStringList ShippedPageNames();

// Writes each shipped page that the web root lacks. Returns the names of the pages that could
// not be written (empty when all are in place).
QStringList InstallWebRootPages(const QString& webRoot);

} // namespace ov
