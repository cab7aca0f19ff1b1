#pragma once

// The layout rule of the skinned window and of its in-window dialogs. Everything is in twips
// (15 to the pixel), as the window's geometry is kept; the rule only reads sizes and writes
// rectangles, so it is tested without any widget.

namespace ovshell {

constexpr int kTwipsPerPixel = 15;

struct TwipSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const TwipSize&, const TwipSize&) = default;
};

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

// What the main window's rule reads: the sizes of its pictures and buttons as they stand.
struct SkinPieceSizes {
    TwipSize logo;
    TwipSize btnHelp, btnOptions, btnMinimize, btnQuit;
    TwipSize titleBarLeft, titleBarStretch, titleBarRight;
    int barCaptionHeight = 0; // the caption label keeps its own height
    TwipSize bgBroadcast, bgWhosWatching, bgHTTPStatus, bgVideoSettings, bgMainPro, bgMainFree;
};

// Where the main window's rule puts everything. Panels are in window coordinates; the title-bar
// pieces and the window buttons are inside their strips; each background sits at (0, 0) of its
// panel and has the panel's size.
struct SkinLayout {
    TwipRect pnlLogo;
    TwipRect pnlTitleBarButtons, btnHelp, btnOptions, btnMinimize, btnQuit;
    TwipRect pnlTitleBar, imgTitleBarLeft, imgTitleBarStretch, imgTitleBarRight, BarCaption;
    TwipRect pnlBroadcast, pnlWhosWatching, pnlHTTPServerStats, pnlVideoSettings, pnlProMain,
        pnlFreeMain;
};

SkinLayout LayoutSkin(const SkinPieceSizes& pieces, TwipSize window);

// The border of a dialog frame is this wide, on the left and on the right.
constexpr int kDialogBorderTwips = 75;
// Caption labels sit this far below the top of their title strip.
constexpr int kCaptionTopTwips = 105;
// The message text's top, which the frame rule leaves where the window designed it.
constexpr int kMsgTextTopTwips = 525;

// What the dialog-frame rule reads.
struct DialogPieceSizes {
    TwipSize closeButton;
    TwipSize titleLeft, titleStretch, titleRight;
    int captionHeight = 0;
    TwipSize cornerTopLeft, cornerBottomLeft, cornerBottomRight;
    int bottomBorderHeight = 0; // the bottom edge keeps its own height
    // The right edge's width before the rule runs: its left is taken from it, and only then is
    // its width set to the border width. A piece of another width therefore ends off the edge.
    int rightBorderWidth = 0;
};

// Everything in frame coordinates, except the title pieces and the caption, which are inside
// the title strip.
struct DialogFrameLayout {
    TwipRect closeButton;
    TwipRect titleStrip, titleLeft, titleStretch, titleRight, caption;
    TwipRect cornerTopLeft, cornerBottomLeft, cornerBottomRight;
    TwipRect borderLeft, borderBottom, borderRight;
};

DialogFrameLayout LayoutDialogFrame(const DialogPieceSizes& pieces, TwipSize frame);

// The message window's text field (and the page view kept over it), from the frame's layout.
TwipRect LayoutMsgWindowText(const DialogFrameLayout& frameLayout, TwipSize frame);

// Centre of a box inside its container, as the dialogs are placed.
TwipRect CentreIn(TwipSize box, TwipSize container);

} // namespace ovshell
