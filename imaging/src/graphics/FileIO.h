#pragma once

// Whole-file reads and writes for picture files. Paths are the caller's 8-bit bytes, used as
// they stand.

#include <QByteArray>

#include <string>

namespace ov {

// Reads the whole file; throws EPictureFile naming the file and the reason.
QByteArray ReadWholeFile(const std::string& path);

// Writes data to a new temporary file beside path and renames it over path, so that a reader
// sees either the old file or the whole new one. The new file gets the default permissions.
// Throws EPictureFile naming the file and the reason; no temporary file is left behind.
void WriteFileReplacing(const std::string& path, const QByteArray& data);

} // namespace ov
