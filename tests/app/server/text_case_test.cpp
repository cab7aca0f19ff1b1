#include "server/TextCase.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// The comparisons must answer exactly as comparing lower-cased copies does, also where a text
// holds letters outside ASCII whose lower case is not one ASCII letter.
TEST(TextCase, AnswersAsLowerCasedCopiesDo) {
    const std::pair<const char*, const char*> cases[] = {
        {"DedAzaZerImage1.jpg", "dedazazerimage"},
        {"DEDAZAZERIMAGE7.JPG", "DedAzaZerImage"},
        {"index.htm", "dedazazerimage"},
        {"", ""},
        {"x", ""},
        {".CLASS", ".class"},
        {".cla\xC5\xBF\xC5\xBF", ".class"}, // long s: folds to s, lower-cases to itself
        {"\xC4\xB0MAGE", "image"},          // capital I with dot above
        {"\xE2\x84\xAA"
         "ELVIN",
         "kelvin"}, // Kelvin sign: lower-cases to k
        {"Stra\xC3\x9F"
         "e",
         "STRASSE"},
        {"\xC3\x84RGER.htm", "\xC3\xA4rger.HTM"},
    };
    for (const auto& [a, b] : cases) {
        const QString text = QString::fromUtf8(a);
        const QString word = QString::fromUtf8(b);
        EXPECT_EQ(ov::LowerCasedEquals(text, word), text.toLower() == word.toLower()) << a;
        EXPECT_EQ(ov::LowerCasedContains(text, word), text.toLower().contains(word.toLower())) << a;
    }
}

} // namespace
