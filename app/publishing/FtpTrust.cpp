/*
 * Reads and extends the one-line trust list; an added entry is trimmed and lower-cased first, so
 * that a later lookup finds it.
 */
#include "publishing/FtpTrust.h"

namespace ov {

namespace {

// Neither a host nor a hex fingerprint holds these; a text that does would break the list.
bool Storable(const QString& text) {
    return !text.isEmpty() && !text.contains(u';') && !text.contains(u'=') &&
           !text.contains(u'\r') && !text.contains(u'\n');
}

} // namespace

QStringList TrustedFingerprints(const QString& list, const QString& host) {
    QStringList fingerprints;
    for (const QString& entry : list.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        // An entry with no "=" or with "=" first names no host and is skipped; " Example.org
        // =AB12" matches host "example.org" and yields "ab12".
        if (equals > 0 && entry.left(equals).trimmed().compare(host.trimmed(), Qt::CaseInsensitive) == 0)
            fingerprints << entry.mid(equals + 1).trimmed().toLower();
    }
    return fingerprints;
}

QString WithTrustedFingerprint(const QString& list, const QString& host,
                               const QString& fingerprint) {
    const QString name = host.trimmed();
    const QString hex = fingerprint.trimmed().toLower();
    // Refused texts and repeats return the list unchanged, so adding the same pair twice stores it
    // once.
    if (!Storable(name) || !Storable(hex) || TrustedFingerprints(list, name).contains(hex))
        return list;
    const QString entry = name + u'=' + hex;
    return list.isEmpty() ? entry : list + u';' + entry;
}

} // namespace ov
