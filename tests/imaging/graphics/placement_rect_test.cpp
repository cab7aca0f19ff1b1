/*
 * Checks ov::PlacementRect against a table of cases. Each case gives four sizes, a set of
 * placement flags and the exact rectangle expected back. The operator and the name generator at
 * the end let gtest show each case by its name, so a failure points at one row of the table. The
 * rows cover the shrink and expand choices, keeping or not keeping the aspect ratio, centring with
 * odd and negative offsets, empty graphics and ties broken by rounding half to even.
 */
#include "graphics/PictureOps.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row of the table: gw, gh, w and h are passed in that order as PlacementRect's first four
// arguments, with flags as the fifth.
struct PlacementCase {
    const char* name;
    int gw, gh, w, h;
    // Brace-initialised in the order the comment above the table names, so the order of each row's
    // four booleans matters.
    ov::PlacementFlags flags;
    // Left, Top, Right, Bottom, with Right and Bottom one past the last pixel: ShrinkKeepsAspect's
    // {0, 0, 320, 240} is a 320 x 240 rectangle.
    ov::Rect expected;
};

// Lets gtest print a failing parameter as its name instead of a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const PlacementCase& c) {
    return out << c.name;
}

// Empty fixture; it only ties the test to the PlacementCase parameter type.
class PlacementRectCases : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementRectCases, PlacesTheGraphic) {
    const PlacementCase& c = GetParam();
    // Worked row, NegativeOffsetTruncatesTowardZero: centring 401 in 300 gives (300 - 401) / 2 =
    // -50.5, which becomes -50, and the right edge is -50 + 401 = 351.
    const ov::Rect r = ov::PlacementRect(c.gw, c.gh, c.w, c.h, c.flags);
    // Each edge is compared on its own, so a failure names the edge that differs.
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Right, c.expected.Right);
    EXPECT_EQ(r.Bottom, c.expected.Bottom);
}

// Flags in the order center, stretchExpand, stretchShrink, fixedAspect.
INSTANTIATE_TEST_SUITE_P(
    Table, PlacementRectCases,
    ::testing::Values(
        PlacementCase{
            "ShrinkKeepsAspect", 640, 480, 320, 320, {false, false, true, true}, {0, 0, 320, 240}},
        PlacementCase{
            "ShrinkCentred", 640, 480, 320, 320, {true, false, true, true}, {0, 40, 320, 280}},
        PlacementCase{"ShrinkDistortsWithoutAspect",
                      640,
                      480,
                      320,
                      320,
                      {false, false, true, false},
                      {0, 0, 320, 320}},
        PlacementCase{
            "ExpandKeepsAspect", 100, 50, 320, 240, {false, true, false, true}, {0, 0, 320, 160}},
        PlacementCase{
            "ExpandCentred", 100, 50, 320, 240, {true, true, false, true}, {0, 40, 320, 200}},
        PlacementCase{"OddPixelGoesRightAndDown",
                      100,
                      50,
                      101,
                      51,
                      {true, false, false, true},
                      {0, 0, 100, 50}},
        PlacementCase{"LargerThanControlIsCutEvenly",
                      400,
                      300,
                      300,
                      200,
                      {true, false, false, true},
                      {-50, -50, 350, 250}},
        PlacementCase{"NegativeOffsetTruncatesTowardZero",
                      401,
                      301,
                      300,
                      200,
                      {true, false, false, true},
                      {-50, -50, 351, 251}},
        PlacementCase{
            "NoStretchTopLeft", 400, 300, 300, 200, {false, false, false, true}, {0, 0, 400, 300}},
        PlacementCase{
            "EmptyGraphicEvenCentred", 0, 0, 320, 240, {true, true, true, true}, {0, 0, 0, 0}},
        PlacementCase{
            "ZeroHeightGraphic", 100, 0, 320, 240, {true, false, false, true}, {0, 0, 0, 0}},
        PlacementCase{"ShrinkOnlyNeverEnlarges",
                      100,
                      50,
                      320,
                      240,
                      {false, false, true, true},
                      {0, 0, 100, 50}},
        PlacementCase{"ExpandOnlyNeverShrinksALargerPicture",
                      640,
                      480,
                      320,
                      240,
                      {false, true, false, true},
                      {0, 0, 640, 480}},
        // One axis smaller is enough to fit the picture, which then shrinks the other axis.
        PlacementCase{"ExpandOnlyWithOneAxisSmaller",
                      400,
                      100,
                      320,
                      240,
                      {false, true, false, true},
                      {0, 0, 320, 80}},
        PlacementCase{"ShrinkOnlyFreeAspectFitsEachAxis",
                      400,
                      100,
                      320,
                      240,
                      {false, false, true, false},
                      {0, 0, 320, 100}},
        PlacementCase{"ExpandOnlyFreeAspectFitsEachAxis",
                      100,
                      300,
                      320,
                      240,
                      {false, true, false, false},
                      {0, 0, 320, 300}},
        PlacementCase{"BothFreeAspectFillsTheControl",
                      400,
                      100,
                      320,
                      240,
                      {false, true, true, false},
                      {0, 0, 320, 240}},
        // 10 x 0.25 = 2.5 and 14 x 0.25 = 3.5: halves go to the even neighbour.
        PlacementCase{
            "HeightHalfRoundsDownToEven", 4, 1, 10, 10, {false, true, false, true}, {0, 0, 10, 2}},
        PlacementCase{
            "HeightHalfRoundsUpToEven", 4, 1, 14, 14, {false, true, false, true}, {0, 0, 14, 4}},
        // Height 40 exceeds 10, so width = 10 / 4 = 2.5, rounded to 2.
        PlacementCase{
            "WidthHalfRoundsToEven", 1, 4, 10, 10, {false, true, false, true}, {0, 0, 2, 10}},
        PlacementCase{
            "WidthHalfRoundsUpToEven", 1, 4, 14, 14, {false, true, false, true}, {0, 0, 4, 14}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

} // namespace
