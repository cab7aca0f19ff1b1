// The X11 input source: which keys count, and the real thing against a virtual X server.
#include "broadcast/X11InputActivity.h"

#include "EventLoop.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

// Last: Xlib's macros (None, True, Bool, ...) would break the headers above.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using ovtest::WaitUntil;

// Letters count by their capital: XK_a and XK_A both give 65, the code of 'A'. The function keys
// run on from one code to the next, so XK_F1 gives 112 and XK_F11 gives 122.
TEST(SampledKeyCode, KeysOfTheSampledRange) {
    const std::pair<unsigned long, int> cases[] = {
        {XK_Help, 47},
        {XK_0, 48},
        {XK_9, 57},
        {XK_A, 65},
        {XK_a, 65},
        {XK_z, 90},
        {XK_Super_L, 91},
        {XK_Super_R, 92},
        {XK_Menu, 93},
        {XF86XK_Sleep, 95},
        {XK_KP_0, 96},
        {XK_KP_9, 105},
        {XK_KP_Multiply, 106},
        {XK_KP_Add, 107},
        {XK_KP_Separator, 108},
        {XK_KP_Subtract, 109},
        {XK_KP_Decimal, 110},
        {XK_KP_Divide, 111},
        {XK_F1, 112},
        {XK_F11, 122},
    };
    // On a failure the keysym is printed in hex, so the key that went wrong can be found in the
    // table.
    for (const auto& [keysym, code] : cases)
        EXPECT_EQ(ov::SampledKeyCode(keysym), code) << std::hex << keysym;
}

// Each of these keysyms must give 0, the answer for a key that is not counted. XK_F12 sits just
// past XK_F11, the last function key in the sampled table.
TEST(SampledKeyCode, KeysThatDoNotCount) {
    for (unsigned long keysym :
         {XK_space, XK_Return, XK_Left, XK_Up, XK_Shift_L, XK_Control_L, XK_Alt_L, XK_F12,
          XK_Escape, XK_Tab, XK_BackSpace, XK_KP_Enter, XK_KP_Insert, XK_exclam, XK_ampersand})
        EXPECT_EQ(ov::SampledKeyCode(keysym), 0) << std::hex << keysym;
}

TEST(X11InputActivity, NoServerNoSource) {
    // No server answers on this display, so Open gives no source rather than one that fails later.
    EXPECT_EQ(ov::X11InputActivity::Open(":999999"), nullptr);
    // Tests draw offscreen: no X11 for Qt, so the pointer comes from Qt.
    const auto source = ov::CreateInputActivity();
    // The dynamic_cast checks the concrete type that CreateInputActivity fell back to.
    EXPECT_NE(dynamic_cast<ov::QtCursorActivity*>(source.get()), nullptr);
}

// A virtual X server of its own, and a second connection to it that plays the user.
class X11Server : public testing::Test {
protected:
    // Runs once for all X11Server tests. If Xvfb cannot be found, does not start, or writes
    // nothing within 10 s, display stays empty and SetUp skips every test.
    static void SetUpTestSuite() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        server = new QProcess;
        // -displayfd 1: the server picks a free display and writes its number to stdout.
        server->start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        // waitForReadyRead waits for the display number that -displayfd makes the server write.
        if (!server->waitForStarted(10000) || !server->waitForReadyRead(10000))
            return;
        // If the server writes "42\n", the display becomes ":42".
        display = ":" + server->readLine().trimmed();
    }
    // Waits up to 10 s for the server to exit before deleting it. server is set back to nullptr so
    // that a later SetUpTestSuite starts over.
    static void TearDownTestSuite() {
        if (server) {
            server->terminate();
            server->waitForFinished(10000);
            delete server;
            server = nullptr;
        }
    }

    // Each test gets two connections of its own: user injects input, and source is the object
    // under test.
    void SetUp() override {
        if (display.isEmpty())
            GTEST_SKIP() << "no Xvfb to run against";
        user.reset(XOpenDisplay(display.toLatin1().constData()));
        ASSERT_NE(user, nullptr);
        source = ov::X11InputActivity::Open(display.toLatin1().constData());
        ASSERT_NE(source, nullptr);
    }

    void Key(KeySym keysym, bool down) {
        // XTestFakeKeyEvent takes a keycode, so the keysym is looked up in the server's keymap
        // first.
        XTestFakeKeyEvent(user.get(), XKeysymToKeycode(user.get(), keysym), down, CurrentTime);
        // XSync waits until the server has handled the event, so the event is in before Key
        // returns.
        XSync(user.get(), False);
    }
    void Type(KeySym keysym) {
        Key(keysym, true);
        Key(keysym, false);
    }

    // This deleter lets unique_ptr close the user connection with XCloseDisplay.
    struct Closer {
        void operator()(Display* d) const { XCloseDisplay(d); }
    };
    // These are static inline, so one server and its display are shared by every test in the
    // suite.
    static inline QProcess* server = nullptr;
    static inline QString display;
    std::unique_ptr<Display, Closer> user;
    std::unique_ptr<ov::X11InputActivity> source;
};

TEST_F(X11Server, TypedKeysCountOnceEach) {
    // WaitUntil polls because the key arrives asynchronously. Once 'A' has been seen, asking again
    // gives false.
    Type(XK_a);
    ASSERT_TRUE(WaitUntil([&] { return source->WasKeyPressed('A'); }));
    EXPECT_FALSE(source->WasKeyPressed('A')); // looking cleared it
    Type(XK_1);
    Type(XK_F5);
    ASSERT_TRUE(WaitUntil([&] { return source->WasKeyPressed('1'); }));
    // F1 is 112, so F5 is 116.
    EXPECT_TRUE(source->WasKeyPressed(116));
}

TEST_F(X11Server, KeysOutsideTheRangeDoNotCount) {
    for (KeySym keysym : {XK_space, XK_Return, XK_Left, XK_Shift_L, XK_F12})
        Type(keysym);
    Type(XK_z); // a marker: once it is seen, the others have come in too
    ASSERT_TRUE(WaitUntil([&] { return source->WasKeyPressed('Z'); }));
    // The loop checks every sampled code, 'Z' included, which the wait above already cleared.
    for (int code = ov::kFirstSampledKey; code <= ov::kLastSampledKey; ++code)
        EXPECT_FALSE(source->WasKeyPressed(code)) << code;
}

// A key that is still down when the source is asked is not reported as pressed, and its later
// release does not count as a press either.
TEST_F(X11Server, KeyHeldDownAtTheLookDoesNotCount) {
    Key(XK_b, true);
    Type(XK_c);
    ASSERT_TRUE(WaitUntil([&] { return source->WasKeyPressed('C'); }));
    EXPECT_FALSE(source->WasKeyPressed('B'));
    Key(XK_b, false);
    Type(XK_c);
    ASSERT_TRUE(WaitUntil([&] { return source->WasKeyPressed('C'); }));
    EXPECT_FALSE(source->WasKeyPressed('B'));
}

TEST_F(X11Server, PointerPositionComesFromTheServer) {
    for (const QPoint& at : {QPoint(123, 45), QPoint(600, 470)}) {
        // With a source window of None, XWarpPointer moves the pointer to absolute root
        // coordinates. Both points lie inside the 640x480 screen.
        XWarpPointer(user.get(), None, DefaultRootWindow(user.get()), 0, 0, 0, 0, at.x(), at.y());
        XSync(user.get(), False);
        // No wait is needed here: XSync has already made the server apply the warp before the
        // source asks for the position.
        EXPECT_EQ(source->CursorPos(), at);
    }
}

} // namespace
