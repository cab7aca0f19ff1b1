#pragma once

// Certificates the user chose to trust for an FTP server although they do not verify: stored as
// one line "host=sha256hex;host=sha256hex", a host named as it is typed.

#include <QString>
#include <QStringList>

namespace ov {

// The fingerprints trusted for the host (letter case of the host not counting).
QStringList TrustedFingerprints(const QString& list, const QString& host);

// The list with the fingerprint trusted for the host as well.
QString WithTrustedFingerprint(const QString& list, const QString& host,
                               const QString& fingerprint);

} // namespace ov
