// The layout rule on its own, in twips, with the sizes of the program's pictures.
#include "SkinLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace ovshell {

// Declared in ovshell so that googletest finds it by argument-dependent lookup and failure
// messages print a rectangle as "(left, top) width x height".
void PrintTo(const TwipRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ") " << r.width << " x " << r.height;
}

} // namespace ovshell

namespace {

using ovshell::DialogFrameLayout;
using ovshell::DialogPieceSizes;
using ovshell::SkinPieceSizes;
using ovshell::TwipRect;
using ovshell::TwipSize;

// Every expected value is written in pixels and scaled by this; the cases imply 15 twips per
// pixel, as a 30-pixel piece appears as 450.
constexpr int px = ovshell::kTwipsPerPixel;

TwipSize sizePx(int w, int h) {
    return {w * px, h * px};
}
// Rectangles given in pixels, from corner to corner, as one reads them off the window.
TwipRect cornersPx(int x0, int y0, int x1, int y1) {
    // Corner pairs become left, top, width, height: (110, 0, 490, 30) gives left 110 px, top 0,
    // width 380 px, height 30 px, each times px.
    return {x0 * px, y0 * px, (x1 - x0) * px, (y1 - y0) * px};
}

// The pro and free main backgrounds share one size, as do the watchers and status backgrounds, so
// each pair is expected in the same place.
SkinPieceSizes programPieces() {
    SkinPieceSizes p;
    p.logo = sizePx(110, 30);
    p.btnHelp = sizePx(27, 30);
    p.btnOptions = sizePx(27, 30);
    p.btnMinimize = sizePx(27, 30);
    p.btnQuit = sizePx(29, 30);
    p.titleBarLeft = sizePx(15, 30);
    p.titleBarStretch = sizePx(5, 30);
    p.titleBarRight = sizePx(15, 30);
    p.barCaptionHeight = 16 * px;
    p.bgBroadcast = sizePx(188, 255);
    p.bgWhosWatching = sizePx(188, 145);
    p.bgHTTPStatus = sizePx(188, 145);
    p.bgMainPro = sizePx(412, 285);
    p.bgMainFree = sizePx(412, 285);
    p.bgVideoSettings = sizePx(412, 115);
    return p;
}

// The window 9000 x 6450 twips is 600 x 430 px. The buttons 27+27+27+29 = 110 px sit at the right
// from 490, the 110-px logo at the left, and the title bar takes 110..490. The broadcast column is
// 188 wide from the logo's 30 down to 285, with watchers and status stacked below it. The caption
// top of 105 twips is 7 px, (30 - 16) / 2, so a 16-px caption is centred in the 30-px bar, and its
// 350-px width is 380 - 15 - 15.
TEST(LayoutSkin, TilesTheWindowWithTheProgramsPictures) {
    const auto l = ovshell::LayoutSkin(programPieces(), {9000, 6450});
    const struct {
        const char* name;
        TwipRect got;
        TwipRect want;
    } cases[] = {
        {"logo", l.pnlLogo, cornersPx(0, 0, 110, 30)},
        {"title bar", l.pnlTitleBar, cornersPx(110, 0, 490, 30)},
        {"buttons", l.pnlTitleBarButtons, cornersPx(490, 0, 600, 30)},
        {"broadcast", l.pnlBroadcast, cornersPx(0, 30, 188, 285)},
        {"watchers", l.pnlWhosWatching, cornersPx(0, 285, 188, 430)},
        {"status", l.pnlHTTPServerStats, cornersPx(0, 285, 188, 430)},
        {"main pro", l.pnlProMain, cornersPx(188, 30, 600, 315)},
        {"main free", l.pnlFreeMain, cornersPx(188, 30, 600, 315)},
        {"video settings", l.pnlVideoSettings, cornersPx(188, 315, 600, 430)},
        // Inside the button strip, one after the other without gaps.
        {"help", l.btnHelp, cornersPx(0, 0, 27, 30)},
        {"options", l.btnOptions, cornersPx(27, 0, 54, 30)},
        {"minimize", l.btnMinimize, cornersPx(54, 0, 81, 30)},
        {"quit", l.btnQuit, cornersPx(81, 0, 110, 30)},
        // Inside the 380-pixel title bar.
        {"title left", l.imgTitleBarLeft, cornersPx(0, 0, 15, 30)},
        {"title stretch", l.imgTitleBarStretch, cornersPx(15, 0, 365, 30)},
        {"title right", l.imgTitleBarRight, cornersPx(365, 0, 380, 30)},
        {"caption", l.BarCaption, {15 * px, 105, 350 * px, 16 * px}},
    };
    // The name is streamed with each failure, since the rectangles alone would not show which
    // piece is wrong.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

// With an 800 x 500 px window the buttons are 27+27+27+40 = 121 px, so they start at 679 and the
// bar is 679 - 100 = 579 wide, its right piece at 564. The main panel keeps its own 412 px from
// 188 rather than stretching. The 412 x 115 video settings sit at 800 - 412 = 388 and 500 - 115 =
// 385.
TEST(LayoutSkin, FollowsTheWindowSizeAndThePieceSizes) {
    // Wider window, a wider quit button and a taller logo: the buttons keep to the right edge,
    // the title bar takes what is left, the panels hang below the logo, and the video settings
    // keep to the bottom-right corner.
    SkinPieceSizes p = programPieces();
    p.btnQuit = sizePx(40, 30);
    p.logo = sizePx(100, 40);
    const auto l = ovshell::LayoutSkin(p, sizePx(800, 500));
    EXPECT_EQ(l.pnlTitleBarButtons, cornersPx(679, 0, 800, 30));
    EXPECT_EQ(l.pnlTitleBar, cornersPx(100, 0, 679, 30));
    EXPECT_EQ(l.imgTitleBarRight, cornersPx(564, 0, 579, 30));
    EXPECT_EQ(l.pnlBroadcast, cornersPx(0, 40, 188, 295));
    EXPECT_EQ(l.pnlWhosWatching, cornersPx(0, 295, 188, 440));
    EXPECT_EQ(l.pnlProMain, cornersPx(188, 40, 600, 325));
    EXPECT_EQ(l.pnlVideoSettings, cornersPx(388, 385, 800, 500));
}

DialogPieceSizes dialogPieces() {
    DialogPieceSizes p;
    p.closeButton = sizePx(30, 30);
    p.titleLeft = sizePx(15, 30);
    p.titleStretch = sizePx(5, 30);
    p.titleRight = sizePx(15, 30);
    p.captionHeight = 16 * px;
    p.cornerTopLeft = sizePx(5, 30);
    p.cornerBottomLeft = sizePx(5, 5);
    p.cornerBottomRight = sizePx(5, 5);
    p.bottomBorderHeight = 5 * px;
    p.rightBorderWidth = 5 * px;
    return p;
}

// One dialog case: the frame size, every piece expected from LayoutDialogFrame, and the text
// rectangle expected from LayoutMsgWindowText on that layout.
struct FrameCase {
    TwipSize frame;
    DialogFrameLayout want;
    TwipRect text;
};

class DialogFrameRule : public testing::TestWithParam<FrameCase> {};

// Each piece is compared on its own so that a failure names it, and the text rectangle is checked
// against the computed layout rather than against c.want.
TEST_P(DialogFrameRule, PlacesEveryPiece) {
    const FrameCase& c = GetParam();
    const DialogFrameLayout l = ovshell::LayoutDialogFrame(dialogPieces(), c.frame);
    EXPECT_EQ(l.closeButton, c.want.closeButton);
    EXPECT_EQ(l.titleStrip, c.want.titleStrip);
    EXPECT_EQ(l.titleLeft, c.want.titleLeft);
    EXPECT_EQ(l.titleStretch, c.want.titleStretch);
    EXPECT_EQ(l.titleRight, c.want.titleRight);
    EXPECT_EQ(l.caption, c.want.caption);
    EXPECT_EQ(l.cornerTopLeft, c.want.cornerTopLeft);
    EXPECT_EQ(l.cornerBottomLeft, c.want.cornerBottomLeft);
    EXPECT_EQ(l.cornerBottomRight, c.want.cornerBottomRight);
    EXPECT_EQ(l.borderLeft, c.want.borderLeft);
    EXPECT_EQ(l.borderBottom, c.want.borderBottom);
    EXPECT_EQ(l.borderRight, c.want.borderRight);
    EXPECT_EQ(ovshell::LayoutMsgWindowText(l, c.frame), c.text);
}

// Message window 4500 x 3000: the close button is 450 wide at 4500 - 450 = 4050. The title strip
// runs from the 75-wide corner to 4050, 3975 wide, and the stretch is 3975 - 225 - 225 = 3525. The
// right border runs from the 450 title height down to the 75 bottom border, 3000 - 450 - 75 =
// 2475. The text keeps 150 on the left, right and bottom, starting at 525: 4500 - 300 = 4200 wide
// and 3000 - 525 - 150 = 2325 tall.
INSTANTIATE_TEST_SUITE_P(MessageAndOptionsSizes, DialogFrameRule,
                         testing::Values(
                             // The message window.
                             FrameCase{{4500, 3000},
                                       {.closeButton = {4050, 0, 450, 450},
                                        .titleStrip = {75, 0, 3975, 450},
                                        .titleLeft = {0, 0, 225, 450},
                                        .titleStretch = {225, 0, 3525, 450},
                                        .titleRight = {3750, 0, 225, 450},
                                        .caption = {225, 105, 3525, 240},
                                        .cornerTopLeft = {0, 0, 75, 450},
                                        .cornerBottomLeft = {0, 2925, 75, 75},
                                        .cornerBottomRight = {4425, 2925, 75, 75},
                                        .borderLeft = {0, 0, 75, 2925},
                                        .borderBottom = {75, 2925, 4350, 75},
                                        .borderRight = {4425, 450, 75, 2475}},
                                       {150, 525, 4200, 2325}},
                             // The options window.
                             FrameCase{{5520, 2550},
                                       {.closeButton = {5070, 0, 450, 450},
                                        .titleStrip = {75, 0, 4995, 450},
                                        .titleLeft = {0, 0, 225, 450},
                                        .titleStretch = {225, 0, 4545, 450},
                                        .titleRight = {4770, 0, 225, 450},
                                        .caption = {225, 105, 4545, 240},
                                        .cornerTopLeft = {0, 0, 75, 450},
                                        .cornerBottomLeft = {0, 2475, 75, 75},
                                        .cornerBottomRight = {5445, 2475, 75, 75},
                                        .borderLeft = {0, 0, 75, 2475},
                                        .borderBottom = {75, 2475, 5370, 75},
                                        .borderRight = {5445, 450, 75, 2025}},
                                       {150, 525, 5220, 1875}}),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                             // Cases are named by frame size, giving "4500x3000" and "5520x2550".
                             return std::to_string(info.param.frame.width) + "x" +
                                    std::to_string(info.param.frame.height);
                         });

TEST(DialogFrameRule, RightBorderTakesItsLeftFromItsOldWidth) {
    // A right edge that is 10 pixels wide before the rule starts 10 pixels from the edge and is
    // then cut to the border width, so it stops short of the frame's right side.
    DialogPieceSizes p = dialogPieces();
    // 150 twips is 10 px: left becomes 4500 - 150 = 4350 while the width stays 75, so the border
    // ends at 4425, 75 short of 4500.
    p.rightBorderWidth = 150;
    const DialogFrameLayout l = ovshell::LayoutDialogFrame(p, {4500, 3000});
    EXPECT_EQ(l.borderRight, (TwipRect{4350, 450, 75, 2475}));
}

// A 40-px title strip makes 600 twips, and the right border starts below it, yet the text top
// stays 525 while its height drops by the extra 150, from 2325 to 2175.
TEST(DialogFrameRule, MessageTextTopStaysWhateverTheTitleHeight) {
    DialogPieceSizes p = dialogPieces();
    p.titleStretch = sizePx(5, 40);
    const DialogFrameLayout l = ovshell::LayoutDialogFrame(p, {4500, 3000});
    EXPECT_EQ(l.titleStrip.height, 600);
    EXPECT_EQ(l.borderRight.top, 600);
    EXPECT_EQ(ovshell::LayoutMsgWindowText(l, {4500, 3000}), (TwipRect{150, 525, 4200, 2175}));
}

TEST(CentreIn, HalvesTheSpareRoomOnEachSide) {
    // (9000 - 4500) / 2 = 2250 and (6450 - 3000) / 2 = 1725; for the options window (9000 - 5520)
    // / 2 = 1740 and (6450 - 2550) / 2 = 1950.
    EXPECT_EQ(ovshell::CentreIn({4500, 3000}, {9000, 6450}), (TwipRect{2250, 1725, 4500, 3000}));
    EXPECT_EQ(ovshell::CentreIn({5520, 2550}, {9000, 6450}), (TwipRect{1740, 1950, 5520, 2550}));
}

} // namespace
