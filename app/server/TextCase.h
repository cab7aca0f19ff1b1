#pragma once

// Comparisons of lower-cased texts, as the server makes them for paths, extensions and the
// picture base name. Texts that are ASCII throughout (nearly all of them) are compared letter by
// letter without lower-cased copies; any other text is lower-cased as a whole, as before, since
// Unicode lower-casing is not always one letter for one letter.

#include <QStringView>

namespace ov {

bool IsAscii(QStringView text);
// text.toLower() == word.toLower()
bool LowerCasedEquals(QStringView text, QStringView word);
// text.toLower().contains(needle.toLower())
bool LowerCasedContains(QStringView text, QStringView needle);

} // namespace ov
