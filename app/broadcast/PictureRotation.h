#pragma once

// The time-lapse pictures: picture 1 is the newest, picture N the oldest. Before a new picture 1
// is saved, each older picture moves one place along and the oldest goes.

#include <QString>

namespace ov {

// Shifts pictures 1..N-1 to 2..N. Every picture name stays present and complete throughout:
// each place is replaced in one step by a new name for the picture before it (a hard link
// renamed into place), so no bytes are copied and a reader never finds a picture missing or
// half written. Picture 1 keeps its name until the new picture replaces it. A missing picture
// is skipped; the next older one still moves up. Returns false when a step failed (the rest
// were still tried).
bool RotatePictures(const QString& folder, const QString& baseName, int count);

// The name of picture n: base name, number, ".jpg".
QString PictureFileName(const QString& baseName, int n);

} // namespace ov
