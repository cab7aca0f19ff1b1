#pragma once

#include <QByteArray>
#include <QString>

namespace ov {

// Replaces the file at `path` with `bytes` so that a reader finds either the old content or
// the new one, never a half-written file: the bytes go to a temporary file in the same folder,
// are flushed to disk, and the temporary file is renamed over the old one. The new file is
// readable and writable by its owner only, whatever the old one allowed, because the settings
// hold passwords. Throws std::runtime_error (naming the file and the cause) on any failure, and
// then leaves the old file untouched and no temporary file behind.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Renames `from` over `to` and makes the rename durable. Throws std::runtime_error (naming the
// files and the cause) when the rename fails.
void RenameOver(const QString& from, const QString& to);

} // namespace ov
