#include "SkinLayout.h"

namespace ovshell {

namespace {

TwipRect at(int left, int top, TwipSize size) {
    return {left, top, size.width, size.height};
}

// Left piece at the start, right piece at the end, the stretch piece filling the gap between
// them, and the caption over the stretch piece: the same for the window's title bar and for
// the title strip of a dialog.
struct TitlePieces {
    TwipRect left, stretch, right, caption;
};

TitlePieces layoutTitle(int stripWidth, TwipSize left, TwipSize stretch, TwipSize right,
                        int captionHeight) {
    TitlePieces t;
    t.left = at(0, 0, left);
    t.right = at(stripWidth - right.width, 0, right);
    t.stretch.top = 0;
    t.stretch.left = t.left.right();
    t.stretch.width = t.right.left - t.stretch.left;
    t.stretch.height = stretch.height;
    t.caption = {t.stretch.left, kCaptionTopTwips, t.stretch.width, captionHeight};
    return t;
}

} // namespace

SkinLayout LayoutSkin(const SkinPieceSizes& p, TwipSize window) {
    SkinLayout l;

    // The window buttons run left to right without gaps; their strip sits in the top-right
    // corner.
    l.btnHelp = at(0, 0, p.btnHelp);
    l.btnOptions = at(l.btnHelp.right(), 0, p.btnOptions);
    l.btnMinimize = at(l.btnOptions.right(), 0, p.btnMinimize);
    l.btnQuit = at(l.btnMinimize.right(), 0, p.btnQuit);
    l.pnlTitleBarButtons.width = l.btnQuit.right();
    l.pnlTitleBarButtons.height = l.btnQuit.height;
    l.pnlTitleBarButtons.left = window.width - l.pnlTitleBarButtons.width;
    l.pnlTitleBarButtons.top = 0;

    l.pnlLogo = at(0, 0, p.logo);

    // The title bar fills the gap between the logo and the window buttons.
    l.pnlTitleBar.left = l.pnlLogo.right();
    l.pnlTitleBar.top = l.pnlLogo.top;
    l.pnlTitleBar.width = l.pnlTitleBarButtons.left - l.pnlLogo.right();
    l.pnlTitleBar.height = p.titleBarStretch.height;
    const TitlePieces title = layoutTitle(l.pnlTitleBar.width, p.titleBarLeft, p.titleBarStretch,
                                          p.titleBarRight, p.barCaptionHeight);
    l.imgTitleBarLeft = title.left;
    l.imgTitleBarStretch = title.stretch;
    l.imgTitleBarRight = title.right;
    l.BarCaption = title.caption;

    l.pnlBroadcast = at(l.pnlLogo.left, l.pnlLogo.bottom(), p.bgBroadcast);
    l.pnlWhosWatching = at(l.pnlBroadcast.left, l.pnlBroadcast.bottom(), p.bgWhosWatching);
    l.pnlHTTPServerStats = at(l.pnlBroadcast.left, l.pnlBroadcast.bottom(), p.bgHTTPStatus);
    l.pnlVideoSettings = at(window.width - p.bgVideoSettings.width,
                            window.height - p.bgVideoSettings.height, p.bgVideoSettings);
    l.pnlProMain = at(l.pnlBroadcast.right(), l.pnlBroadcast.top, p.bgMainPro);
    l.pnlFreeMain = at(l.pnlBroadcast.right(), l.pnlBroadcast.top, p.bgMainFree);
    return l;
}

DialogFrameLayout LayoutDialogFrame(const DialogPieceSizes& p, TwipSize frame) {
    DialogFrameLayout l;
    const int w = frame.width;
    const int h = frame.height;

    l.closeButton = at(w - p.closeButton.width, 0, p.closeButton);

    l.titleStrip = {kDialogBorderTwips, 0, w - p.closeButton.width - kDialogBorderTwips,
                    p.titleStretch.height};
    const TitlePieces title =
        layoutTitle(l.titleStrip.width, p.titleLeft, p.titleStretch, p.titleRight, p.captionHeight);
    l.titleLeft = title.left;
    l.titleStretch = title.stretch;
    l.titleRight = title.right;
    l.caption = title.caption;

    l.cornerTopLeft = at(0, 0, p.cornerTopLeft);
    l.cornerBottomLeft = at(0, h - p.cornerBottomLeft.height, p.cornerBottomLeft);
    l.cornerBottomRight =
        at(w - p.cornerBottomRight.width, h - p.cornerBottomRight.height, p.cornerBottomRight);

    l.borderLeft = {0, 0, kDialogBorderTwips, l.cornerBottomLeft.top};

    // Its width runs to the bottom-right corner's left less the bottom-left corner's width,
    // which is the gap between the corners because the bottom-left one sits at 0.
    l.borderBottom = {l.cornerBottomLeft.right(), l.cornerBottomLeft.top,
                      l.cornerBottomRight.left - l.cornerBottomLeft.width, p.bottomBorderHeight};

    l.borderRight.top = l.titleStrip.bottom();
    l.borderRight.left = w - p.rightBorderWidth;
    l.borderRight.width = kDialogBorderTwips;
    l.borderRight.height = l.cornerBottomRight.top - l.borderRight.top;
    return l;
}

TwipRect LayoutMsgWindowText(const DialogFrameLayout& frameLayout, TwipSize frame) {
    return {2 * kDialogBorderTwips, kMsgTextTopTwips, frame.width - 4 * kDialogBorderTwips,
            frame.height - (frameLayout.titleStrip.height + 3 * kDialogBorderTwips)};
}

TwipRect CentreIn(TwipSize box, TwipSize container) {
    return {(container.width - box.width) / 2, (container.height - box.height) / 2, box.width,
            box.height};
}

} // namespace ovshell
