// The skin pictures as built into the program, and the main window laid out with them.
#include "MainSkin.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// Every picture of the skin and the size the window's geometry relies on.
const std::map<QString, QSize> kPictureSizes = {
    {"imgLogo", {110, 30}},
    {"btnHelp", {27, 30}},
    {"btnOptions", {27, 30}},
    {"btnMinimize", {27, 30}},
    {"btnQuit", {29, 30}},
    {"imgTitleBarLeft", {15, 30}},
    {"imgTitleBarStretch", {5, 30}},
    {"imgTitleBarRight", {15, 30}},
    {"imgBGBroadcast", {188, 255}},
    {"imgBGWhosWatching", {188, 145}},
    {"imgBGHTTPStatus", {188, 145}},
    {"imgBGMainPro", {412, 285}},
    {"imgBGMainFree", {412, 285}},
    {"imgBGVideoSettings", {412, 115}},
    {"DialogTitleBarLeft", {15, 30}},
    {"DialogTitleBarStretch", {5, 30}},
    {"DialogTitleBarRight", {15, 30}},
    {"DialogClose", {30, 30}},
    {"DialogBorderTopLeft", {5, 30}},
    {"DialogBorderBottomLeft", {5, 5}},
    {"DialogBorderBottomRight", {5, 5}},
    {"DialogBorderLeftStretch", {5, 5}},
    {"DialogBorderBottomStretch", {5, 5}},
    {"DialogBorderRightStretch", {5, 5}},
    {"btnSendVideo", {80, 24}},
    {"btnStopVideo", {80, 24}},
    {"btnPauseVideo", {80, 24}},
    {"btnVidQualityHigh", {92, 24}},
    {"btnVidQualityLow", {92, 24}},
    {"btnPreviewOn", {92, 24}},
    {"btnPreviewOff", {92, 24}},
    {"btnVideoFormat", {92, 24}},
    {"btnVideoProperties", {92, 24}},
    {"btnStartServer", {92, 24}},
    {"btnStopServer", {92, 24}},
    {"Image2", {112, 26}},
    {"Image3", {112, 26}},
};

// SkinPixmap returns the built-in picture by name, and each one must have the size the layout
// rectangles assume.
TEST(SkinPictures, EachHasItsSize) {
    for (const auto& [name, size] : kPictureSizes)
        EXPECT_EQ(ovshell::SkinPixmap(name).size(), size) << name.toStdString();
}

// Equal counts, together with every file being in the map, mean the resource folder and the map
// list the same pictures. chopped(4) drops ".png" from each file name.
TEST(SkinPictures, NoneUnaccountedFor) {
    ovshell::SkinPixmap("imgLogo"); // makes sure the skin is registered
    const QStringList files = QDir(":/skin").entryList({"*.png"});
    EXPECT_EQ(files.size(), int(kPictureSizes.size()));
    for (QString file : files)
        EXPECT_TRUE(kPictureSizes.count(file.chopped(4))) << file.toStdString();
}

TEST(SkinPictures, MissingPictureIsAnError) {
    // An unknown picture name makes the call throw std::logic_error.
    EXPECT_THROW(ovshell::SkinPixmap("imgNoSuchPicture"), std::logic_error);
}

// CreateMainSkin builds the pieces with the title bar hidden, even inside a shown window.
// ApplySkinLayout then places the pieces and shows them.
TEST(MainSkin, LayoutTilesTheProgramsWindow) {
    QWidget window;
    window.resize(600, 430);
    const ovshell::MainSkin s = ovshell::CreateMainSkin(window);
    window.show();
    EXPECT_FALSE(s.pnlTitleBar->isVisible());
    ovshell::ApplySkinLayout(s, window);
    EXPECT_TRUE(s.pnlTitleBar->isVisible());

    const struct {
        QWidget* widget;
        QRect want;
    } cases[] = {
        {s.pnlLogo, {0, 0, 110, 30}},
        {s.pnlTitleBar, {110, 0, 380, 30}},
        {s.imgTitleBarStretch, {15, 0, 350, 30}},
        {s.imgTitleBarRight, {365, 0, 15, 30}},
        {s.BarCaption, {15, 7, 350, 16}},
        {s.pnlTitleBarButtons, {490, 0, 110, 30}},
        {s.btnQuit, {81, 0, 29, 30}},
        {s.pnlBroadcast, {0, 30, 188, 255}},
        {s.pnlWhosWatching, {0, 285, 188, 145}},
        {s.pnlHTTPServerStats, {0, 285, 188, 145}},
        {s.pnlProMain, {188, 30, 412, 285}},
        {s.pnlFreeMain, {188, 30, 412, 285}},
        {s.pnlVideoSettings, {188, 315, 412, 115}},
        {s.imgBGVideoSettings, {0, 0, 412, 115}},
    };
    // The rectangles tile 600 x 430. The top strip is 110 + 380 + 110 = 600. The left column, from
    // x 0 to 188, is 30 + 255 + 145 = 430. The right column, 412 wide from x 188, is 30 + 285 +
    // 115 = 430. In the 380-wide title bar the stretch spans 380 - 15 - 15 = 350, the caption is
    // centred as 7 + 16 + 7 = 30, and the 29-wide quit button is right-aligned at 110 - 29 = 81.
    for (const auto& c : cases)
        EXPECT_EQ(c.widget->geometry(), c.want) << c.widget->objectName().toStdString();

    // Every pixel of the window belongs to exactly one panel of each place.
    int covered = 0;
    // Only one panel of each shared place is summed, since WhosWatching and HTTPServerStats share
    // a rectangle, as do ProMain and FreeMain. 18000 + 47940 + 27260 + 117420 + 47380 = 258000 =
    // 600 * 430.
    for (QWidget* p : {s.pnlLogo, s.pnlTitleBar, s.pnlTitleBarButtons, s.pnlBroadcast,
                       s.pnlWhosWatching, s.pnlProMain, s.pnlVideoSettings})
        covered += p->width() * p->height();
    EXPECT_EQ(covered, 600 * 430);
}

// A right-button press sent straight to the title bar stretch must emit mouseDown once with that
// button. The stretch piece reports isStretched and the left end does not.
TEST(MainSkin, TitleBarPiecesReportTheButtonPressed) {
    QWidget window;
    const ovshell::MainSkin s = ovshell::CreateMainSkin(window);
    QList<Qt::MouseButton> pressed;
    QObject::connect(s.imgTitleBarStretch, &ovshell::SkinPicture::mouseDown,
                     [&](Qt::MouseButton b) { pressed << b; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s.imgTitleBarStretch, &press);
    EXPECT_EQ(pressed, QList<Qt::MouseButton>{Qt::RightButton});
    EXPECT_TRUE(s.imgTitleBarStretch->isStretched());
    EXPECT_FALSE(s.imgTitleBarLeft->isStretched());
}

} // namespace
