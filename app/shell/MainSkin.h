#pragma once

#include "SkinWidgets.h"

namespace ovshell {

// The skin of the main window: the logo, the title bar with its caption, the window buttons,
// and the six panels, each with its background picture as its first child so that the controls
// added later lie on top of it. Every piece is a child of the window and carries the name the
// window knows it by.
struct MainSkin {
    QWidget* pnlLogo = nullptr;
    SkinPicture* imgLogo = nullptr;
    QWidget* pnlTitleBar = nullptr;
    SkinPicture* imgTitleBarLeft = nullptr;
    SkinPicture* imgTitleBarStretch = nullptr;
    SkinPicture* imgTitleBarRight = nullptr;
    CaptionLabel* BarCaption = nullptr;
    QWidget* pnlTitleBarButtons = nullptr;
    ImageButton* btnHelp = nullptr;
    ImageButton* btnOptions = nullptr;
    ImageButton* btnMinimize = nullptr;
    ImageButton* btnQuit = nullptr;
    QWidget* pnlBroadcast = nullptr;
    SkinPicture* imgBGBroadcast = nullptr;
    QWidget* pnlWhosWatching = nullptr;
    SkinPicture* imgBGWhosWatching = nullptr;
    QWidget* pnlHTTPServerStats = nullptr;
    SkinPicture* imgBGHTTPStatus = nullptr;
    QWidget* pnlVideoSettings = nullptr;
    SkinPicture* imgBGVideoSettings = nullptr;
    QWidget* pnlProMain = nullptr;
    SkinPicture* imgBGMainPro = nullptr;
    QWidget* pnlFreeMain = nullptr;
    SkinPicture* imgBGMainFree = nullptr;
};

// Creates the pieces in the window. The title bar stays hidden until the first layout.
MainSkin CreateMainSkin(QWidget& window);

// The sizes the layout rule reads, as the pieces stand now.
SkinPieceSizes MainSkinPieceSizes(const MainSkin& skin);

// Runs the layout rule for the window's current size, places every piece and shows the
// title bar.
void ApplySkinLayout(const MainSkin& skin, QWidget& window);

} // namespace ovshell
