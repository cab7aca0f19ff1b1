/*
 * Builds the main window's skinned pieces and lays them out. CreateMainSkin makes the logo, the
 * title bar with its pictures and caption, the title bar buttons and six feature panels, each
 * backed panel sized to its background picture and every piece parented under the window.
 * ApplySkinLayout then reads each piece's size in twips through MainSkinPieceSizes, hands them
 * with the window's twip size to LayoutSkin and places every piece at its rectangle. The window
 * needs its final size before the layout runs, because that size feeds the layout.
 */
#include "MainSkin.h"

#include <utility>

namespace ovshell {

namespace {

// Fixed pixel height of the caption label; MainSkinPieceSizes hands it to the layout converted to
// twips, so changing it changes the caption height the layout works with.
constexpr int kBarCaptionHeightPx = 16;

// A plain named panel; its size comes later from the layout, or from its background in
// backedPanel.
QWidget* panel(const QString& name, QWidget* parent) {
    auto* p = new QWidget(parent);
    p->setObjectName(name);
    return p;
}

// A panel and its background; the panel takes the background's size.
QWidget* backedPanel(const QString& name, const QString& background, SkinPicture*& picture,
                     QWidget* parent) {
    QWidget* p = panel(name, parent);
    // The background is a child of the panel, and the caller's pointer is filled here so
    // MainSkinPieceSizes can later read the same picture's size.
    picture = new SkinPicture(background, background, p);
    p->resize(picture->size());
    return p;
}

} // namespace

MainSkin CreateMainSkin(QWidget& window) {
    MainSkin s;
    s.pnlLogo = panel(QStringLiteral("pnlLogo"), &window);
    // Each piece is a child of its panel and each panel a child of the window, so deleting the
    // window frees them all.
    s.imgLogo = new SkinPicture(QStringLiteral("imgLogo"), QStringLiteral("imgLogo"), s.pnlLogo);

    s.pnlTitleBar = panel(QStringLiteral("pnlTitleBar"), &window);
    s.imgTitleBarLeft = new SkinPicture(QStringLiteral("imgTitleBarLeft"),
                                        QStringLiteral("imgTitleBarLeft"), s.pnlTitleBar);
    s.imgTitleBarStretch = new SkinPicture(QStringLiteral("imgTitleBarStretch"),
                                           QStringLiteral("imgTitleBarStretch"), s.pnlTitleBar);
    s.imgTitleBarRight = new SkinPicture(QStringLiteral("imgTitleBarRight"),
                                         QStringLiteral("imgTitleBarRight"), s.pnlTitleBar);
    s.BarCaption = new CaptionLabel(QStringLiteral("BarCaption"), s.pnlTitleBar);
    // Only the height is set; the width the label came with stays until the layout places it.
    s.BarCaption->resize(s.BarCaption->width(), kBarCaptionHeightPx);
    // Kept hidden until ApplySkinLayout has placed the bar and its pieces and shows it.
    s.pnlTitleBar->hide();

    s.pnlTitleBarButtons = panel(QStringLiteral("pnlTitleBarButtons"), &window);
    s.btnHelp =
        new ImageButton(QStringLiteral("btnHelp"), QStringLiteral("btnHelp"), s.pnlTitleBarButtons);
    s.btnOptions = new ImageButton(QStringLiteral("btnOptions"), QStringLiteral("btnOptions"),
                                   s.pnlTitleBarButtons);
    s.btnMinimize = new ImageButton(QStringLiteral("btnMinimize"), QStringLiteral("btnMinimize"),
                                    s.pnlTitleBarButtons);
    s.btnQuit =
        new ImageButton(QStringLiteral("btnQuit"), QStringLiteral("btnQuit"), s.pnlTitleBarButtons);
    s.btnHelp->setToolTip(QStringLiteral("Help: opens the help page in your browser"));
    s.btnOptions->setToolTip(QStringLiteral("Options: start-up, server port, FTP"));
    s.btnMinimize->setToolTip(QStringLiteral("Minimise"));
    s.btnQuit->setToolTip(QStringLiteral("Quit: stops the broadcast and the web server"));

    // pnlProMain with pnlFreeMain and pnlHTTPServerStats with pnlWhosWatching are pairs that Form1
    // shows one at a time in a shared place.
    s.pnlBroadcast = backedPanel(QStringLiteral("pnlBroadcast"), QStringLiteral("imgBGBroadcast"),
                                 s.imgBGBroadcast, &window);
    s.pnlWhosWatching =
        backedPanel(QStringLiteral("pnlWhosWatching"), QStringLiteral("imgBGWhosWatching"),
                    s.imgBGWhosWatching, &window);
    s.pnlHTTPServerStats =
        backedPanel(QStringLiteral("pnlHTTPServerStats"), QStringLiteral("imgBGHTTPStatus"),
                    s.imgBGHTTPStatus, &window);
    s.pnlVideoSettings =
        backedPanel(QStringLiteral("pnlVideoSettings"), QStringLiteral("imgBGVideoSettings"),
                    s.imgBGVideoSettings, &window);
    s.pnlProMain = backedPanel(QStringLiteral("pnlProMain"), QStringLiteral("imgBGMainPro"),
                               s.imgBGMainPro, &window);
    s.pnlFreeMain = backedPanel(QStringLiteral("pnlFreeMain"), QStringLiteral("imgBGMainFree"),
                                s.imgBGMainFree, &window);
    return s;
}

// Dereferences every piece, so it needs a skin from CreateMainSkin; sizes are read as they stand
// now, so a picture resized later changes the next layout.
SkinPieceSizes MainSkinPieceSizes(const MainSkin& s) {
    SkinPieceSizes p;
    p.logo = TwipSizeOf(*s.imgLogo);
    p.btnHelp = TwipSizeOf(*s.btnHelp);
    p.btnOptions = TwipSizeOf(*s.btnOptions);
    p.btnMinimize = TwipSizeOf(*s.btnMinimize);
    p.btnQuit = TwipSizeOf(*s.btnQuit);
    p.titleBarLeft = TwipSizeOf(*s.imgTitleBarLeft);
    p.titleBarStretch = TwipSizeOf(*s.imgTitleBarStretch);
    p.titleBarRight = TwipSizeOf(*s.imgTitleBarRight);
    p.barCaptionHeight = PixelsToTwips(s.BarCaption->height());
    p.bgBroadcast = TwipSizeOf(*s.imgBGBroadcast);
    p.bgWhosWatching = TwipSizeOf(*s.imgBGWhosWatching);
    p.bgHTTPStatus = TwipSizeOf(*s.imgBGHTTPStatus);
    p.bgVideoSettings = TwipSizeOf(*s.imgBGVideoSettings);
    p.bgMainPro = TwipSizeOf(*s.imgBGMainPro);
    p.bgMainFree = TwipSizeOf(*s.imgBGMainFree);
    return p;
}

void ApplySkinLayout(const MainSkin& s, QWidget& window) {
    // The window's twip size is read here, which is why Form1::Load sets the fixed 9000 x 6450
    // twip size before it lays out the skin.
    const SkinLayout l = LayoutSkin(MainSkinPieceSizes(s), TwipSizeOf(window));
    Place(*s.pnlTitleBarButtons, l.pnlTitleBarButtons);
    Place(*s.btnHelp, l.btnHelp);
    Place(*s.btnOptions, l.btnOptions);
    Place(*s.btnMinimize, l.btnMinimize);
    Place(*s.btnQuit, l.btnQuit);
    Place(*s.pnlLogo, l.pnlLogo);
    // The logo sits at its panel's top-left corner; where it shows is decided by the panel's
    // rectangle.
    s.imgLogo->move(0, 0);
    Place(*s.pnlTitleBar, l.pnlTitleBar);
    Place(*s.imgTitleBarLeft, l.imgTitleBarLeft);
    Place(*s.imgTitleBarStretch, l.imgTitleBarStretch);
    Place(*s.imgTitleBarRight, l.imgTitleBarRight);
    Place(*s.BarCaption, l.BarCaption);
    // Shown only now, after the bar and every one of its pieces stand at their places.
    s.pnlTitleBar->show();
    // Panels are paired with their rectangles so one loop places them all; visibility is left
    // untouched, so the hidden panel of each pair is placed too and appears in place when
    // switched.
    const std::pair<QWidget*, const TwipRect*> panels[] = {
        {s.pnlBroadcast, &l.pnlBroadcast},
        {s.pnlWhosWatching, &l.pnlWhosWatching},
        {s.pnlHTTPServerStats, &l.pnlHTTPServerStats},
        {s.pnlVideoSettings, &l.pnlVideoSettings},
        {s.pnlProMain, &l.pnlProMain},
        {s.pnlFreeMain, &l.pnlFreeMain},
    };
    for (const auto& [widget, rect] : panels)
        Place(*widget, *rect);
    // Each background fills its panel from the top-left corner.
    for (SkinPicture* bg : {s.imgBGBroadcast, s.imgBGWhosWatching, s.imgBGHTTPStatus,
                            s.imgBGVideoSettings, s.imgBGMainPro, s.imgBGMainFree})
        bg->move(0, 0);
}

} // namespace ovshell
