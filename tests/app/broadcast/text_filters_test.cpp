/*
 * Checks that FilterNumber keeps only ASCII digits, points and control characters, dropping signs,
 * commas, spaces and other symbols.
 */
#include "broadcast/TextFilters.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(FilterNumber, KeepsDigitsPointsAndControlCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"a3", "3"},   {"-4", "4"},    {"1.5s", "1.5"},    {"12", "12"}, {" 2 ", "2"},
        {"1,5", "15"}, {"\t1", "\t1"}, {"1.2.3", "1.2.3"}, {"+/:", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ov::FilterNumber(text), QString(expected)) << text;
    // Non-ASCII characters such as é and ½ are dropped too.
    EXPECT_EQ(ov::FilterNumber(QStringLiteral("2é½")), QStringLiteral("2"));
}

} // namespace
