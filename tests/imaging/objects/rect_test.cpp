// Rectangle rules: the put orders and the assignment through the properties.

#include "ObjectTestSupport.h"

#include "objects/OvRectX.h"

#include <climits>
#include <functional>
#include <vector>

namespace {

using namespace ovtest;
using ov::com::MakeObject;

using Step = std::function<HRESULT(IOvRectX&)>;

// Wraps one setter and its argument into a Step, so a case can list its puts in the order they
// run; the member pointer is called on whichever rectangle the step is given.
Step Put(HRESULT (IOvRectX::*put)(std::int32_t), std::int32_t value) {
    return [put, value](IOvRectX& rect) { return (rect.*put)(value); };
}

// One put order: the steps run on a fresh rectangle, then the stored edges must equal expected and
// the Width and Height getters must return width and height.
struct PutOrderCase {
    const char* name;
    std::vector<Step> steps;
    ov::Rect expected; // Left, Top, Right, Bottom
    std::int32_t width;
    std::int32_t height;
};

class RectPutOrder : public ObjectTest {};

TEST_F(RectPutOrder, EachPutMovesOnlyItsOwnEdge) {
    using I = IOvRectX;
    // The cases show that put_Width sets Right to Left plus the value and put_Left moves only
    // Left. Width 100 then left 10 leaves Right at 100, so the width reads back 90, while the
    // reverse order gives Right 110. INT32_MAX plus 1 stores INT32_MIN as Right, yet the width
    // still reads 1.
    const std::vector<PutOrderCase> cases = {
        {"width then left",
         {Put(&I::put_Width, 100), Put(&I::put_Left, 10)},
         {10, 0, 100, 0},
         90,
         0},
        {"left then width",
         {Put(&I::put_Left, 10), Put(&I::put_Width, 100)},
         {10, 0, 110, 0},
         100,
         0},
        {"height then top", {Put(&I::put_Height, 50), Put(&I::put_Top, 5)}, {0, 5, 0, 50}, 0, 45},
        {"top then height", {Put(&I::put_Top, 5), Put(&I::put_Height, 50)}, {0, 5, 0, 55}, 0, 50},
        {"placement as the program does it",
         {Put(&I::put_Top, 0), Put(&I::put_Left, 0), Put(&I::put_Width, 320),
          Put(&I::put_Height, 240)},
         {0, 0, 320, 240},
         320,
         240},
        {"right and bottom directly",
         {Put(&I::put_Right, 7), Put(&I::put_Bottom, -3)},
         {0, 0, 7, -3},
         7,
         -3},
        {"negative width stored",
         {Put(&I::put_Left, 50), Put(&I::put_Width, -80)},
         {50, 0, -30, 0},
         -80,
         0},
        {"sums wrap at 32 bits",
         {Put(&I::put_Left, INT32_MAX), Put(&I::put_Width, 1)},
         {INT32_MAX, 0, INT32_MIN, 0},
         1,
         0},
    };
    for (const PutOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto rect = MakeObject<ov::RectObject>();
        // ASSERT_EQ returns from the whole test at the first refused put, so the cases after it
        // are not run.
        for (const Step& step : c.steps)
            ASSERT_EQ(step(*rect), S_OK);
        EXPECT_EQ(rect->rect(), c.expected);
        std::int32_t width = 0, height = 0;
        EXPECT_EQ(rect->get_Width(&width), S_OK);
        EXPECT_EQ(rect->get_Height(&height), S_OK);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(RectPutOrder, NullOutParameterIsRefused) {
    auto rect = MakeObject<ov::RectObject>();
    EXPECT_EQ(rect->get_Width(nullptr), E_POINTER);
}

struct AssignCase {
    const char* name;
    ov::Rect target;
    ov::Rect given;
    ov::Rect result;
};

class RectAssignment : public ObjectTest {};

// Height, Width, Left, Top in that order: the extents land on the target's old corner.
TEST_F(RectAssignment, CopiesThroughThePropertyRules) {
    // Trace of "moved corner": height 100 is put first, so Bottom becomes 20+100=120; width 50
    // gives Right 10+50=60; then Left 1 and Top 2 move only their own edges, which leaves {1, 2,
    // 60, 120}.
    const std::vector<AssignCase> cases = {
        {"same corner: plain copy", {0, 0, 10, 10}, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {"moved corner", {10, 20, 110, 220}, {1, 2, 51, 102}, {1, 2, 60, 120}},
        {"fresh target", {0, 0, 0, 0}, {5, 6, 15, 26}, {5, 6, 10, 20}},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = MakeObject<ov::RectObject>();
        auto given = MakeObject<ov::RectObject>();
        target->rect() = c.target;
        given->rect() = c.given;
        ov::AssignThroughProperties(*target, *given);
        EXPECT_EQ(target->rect(), c.result);
        // The rectangle copied from must come out unchanged.
        EXPECT_EQ(given->rect(), c.given);
    }
}

} // namespace
