#pragma once

// Reading and writing whole files in tests.

#include <QByteArray>
#include <QString>

namespace ovtest {

// The file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Writes the file with exactly these bytes, replacing it; says whether that worked and, when
// not, fails the running test.
bool WriteAll(const QString& path, const QByteArray& bytes);

} // namespace ovtest
