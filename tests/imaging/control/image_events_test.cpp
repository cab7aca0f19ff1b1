// OnClick and OnDblClick: fired through the control's one connection point to the connected
// sink, and to nobody without one.

#include "ControlTestSupport.h"

#include <QCoreApplication>
#include <QPointer>

#include <functional>
#include <vector>

namespace {

using namespace ovtest;
// These are short names for the two event dispids, which the sink counts by.
constexpr DISPID kOnClick = OvImageXEventsDispId::OnClick;
constexpr DISPID kOnDblClick = OvImageXEventsDispId::OnDblClick;

// Each test gets a new hosted control, its event connection point and a sink that is not yet
// connected; each test connects the sink itself, so the case with no sink can also be tested.
class ImageEvents : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        control_ = NewControl();
        host(*control_, 20, 20, 100, 80);
        ASSERT_EQ(control_->FindConnectionPoint(DIID_IOvImageXEvents, point_.put()), S_OK);
        sink_ = ov::com::MakeObject<EventSink>();
    }
    void TearDown() override {
        // The point goes first, then the control and the sink, so that every reference this
        // fixture holds is gone before the base TearDown runs.
        point_ = nullptr;
        control_ = nullptr;
        sink_ = nullptr;
        ControlTest::TearDown();
    }
    // Mouse events go to the control's image widget, which is the widget that fires the events.
    QWidget* widget() { return &control_->image(); }

    ComPtr<ov::ImageControl> control_;
    ComPtr<IConnectionPoint> point_;
    ComPtr<EventSink> sink_;
};

TEST_F(ImageEvents, AClickReachesTheConnectedSink) {
    std::uint32_t cookie = 0;
    ASSERT_EQ(point_->Advise(sink_.get(), &cookie), S_OK);
    QTest::mouseClick(widget(), Qt::LeftButton);
    EXPECT_EQ(sink_->count(kOnClick), 1);
    EXPECT_EQ(sink_->count(kOnDblClick), 0);

    // Disconnected, the sink hears nothing more.
    ASSERT_EQ(point_->Unadvise(cookie), S_OK);
    // After Unadvise, a click and a double click with its release add nothing, so the counts stay
    // at 1 and 0.
    QTest::mouseClick(widget(), Qt::LeftButton);
    QTest::mouseDClick(widget(), Qt::LeftButton);
    QTest::mouseRelease(widget(), Qt::LeftButton);
    EXPECT_EQ(sink_->count(kOnClick), 1);
    EXPECT_EQ(sink_->count(kOnDblClick), 0);
    // A second Unadvise with the same cookie fails with CONNECT_E_NOCONNECTION, which shows the
    // first call removed the connection.
    EXPECT_EQ(point_->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(ImageEvents, ADoubleClickIsOneClickAndOneDoubleClick) {
    std::uint32_t cookie = 0;
    ASSERT_EQ(point_->Advise(sink_.get(), &cookie), S_OK);
    // The event sequences a double click arrives as: with or without a second press before
    // the double-click event.
    const std::vector<std::function<void(QWidget*)>> sequences = {
        [](QWidget* w) {
            QTest::mouseClick(w, Qt::LeftButton);
            QTest::mouseDClick(w, Qt::LeftButton);
            QTest::mouseRelease(w, Qt::LeftButton);
        },
        [](QWidget* w) {
            QTest::mouseClick(w, Qt::LeftButton);
            QTest::mousePress(w, Qt::LeftButton);
            QTest::mouseDClick(w, Qt::LeftButton);
            QTest::mouseRelease(w, Qt::LeftButton);
        },
    };
    // The counts add up across rounds: after the first sequence both are 1, and after the second
    // both are 2, so each form of double click adds exactly one OnClick and one OnDblClick.
    int round = 0;
    for (const auto& doubleClick : sequences) {
        ++round;
        doubleClick(widget());
        EXPECT_EQ(sink_->count(kOnClick), round);
        EXPECT_EQ(sink_->count(kOnDblClick), round);
    }
}

TEST_F(ImageEvents, OnlyALeftClickInsideAnEnabledControlCounts) {
    std::uint32_t cookie = 0;
    ASSERT_EQ(point_->Advise(sink_.get(), &cookie), S_OK);
    // Right-button clicks and double clicks fire nothing.
    QTest::mouseClick(widget(), Qt::RightButton);
    QTest::mouseDClick(widget(), Qt::RightButton);
    QTest::mouseRelease(widget(), Qt::RightButton);
    // Pressed inside, released outside: no click.
    QTest::mousePress(widget(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(widget(), Qt::LeftButton, {}, QPoint(150, 10));
    // While the control is disabled, a left click inside it is ignored.
    ASSERT_EQ(control_->put_Enabled(VARIANT_FALSE), S_OK);
    QTest::mouseClick(widget(), Qt::LeftButton);
    // None of the gestures above reached the sink, so fired holds no events at all.
    EXPECT_TRUE(sink_->fired.empty());

    // Re-enabling brings firing back, which shows the silence came from those conditions and not
    // from a lost connection.
    ASSERT_EQ(control_->put_Enabled(VARIANT_TRUE), S_OK);
    QTest::mouseClick(widget(), Qt::LeftButton);
    EXPECT_EQ(sink_->count(kOnClick), 1);
}

TEST_F(ImageEvents, WithoutASinkNothingIsFiredAndNothingFails) {
    QTest::mouseClick(widget(), Qt::LeftButton);
    QTest::mouseDClick(widget(), Qt::LeftButton);
    QTest::mouseRelease(widget(), Qt::LeftButton);
    // Firing with no sink connected leaves no error record behind.
    EXPECT_FALSE(TakeRecord().present);
    EXPECT_TRUE(sink_->fired.empty());
    // A sink connected later hears the later clicks only.
    std::uint32_t cookie = 0;
    ASSERT_EQ(point_->Advise(sink_.get(), &cookie), S_OK);
    QTest::mouseClick(widget(), Qt::LeftButton);
    EXPECT_EQ(sink_->count(kOnClick), 1);
}

TEST_F(ImageEvents, TheConnectionPointTakesOnlyEventSinks) {
    IID iid = GUID_NULL;
    ASSERT_EQ(point_->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, DIID_IOvImageXEvents);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(point_->GetConnectionPointContainer(container.put()), S_OK);
    // Both sides are cast to void* so that the exact IConnectionPointContainer interface pointer
    // of the control is what gets compared.
    EXPECT_EQ(static_cast<void*>(container.get()),
              static_cast<void*>(static_cast<IConnectionPointContainer*>(control_.get())));

    // Any other outgoing interface is unknown; an object that is not an event sink is refused.
    ComPtr<IConnectionPoint> other;
    // The control has a point only for DIID_IOvImageXEvents; asking for IPropertyNotifySink fails
    // and leaves the out pointer null.
    EXPECT_EQ(control_->FindConnectionPoint(IPropertyNotifySink::iid, other.put()),
              CONNECT_E_NOCONNECTION);
    EXPECT_EQ(other.get(), nullptr);
    // A picture object does not offer the event interface, so Advise has to refuse it.
    auto notASink = ov::com::MakeObject<ov::PictureObject>(nullptr);
    // The cookie starts at 7, so the test can see Advise reset it to 0 when it refuses.
    std::uint32_t cookie = 7;
    EXPECT_EQ(point_->Advise(static_cast<IPictureDisp*>(notASink.get()), &cookie),
              CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
}

// The program may let the control go from inside its click handler: the widget whose mouse
// event is still running is deleted once that event is done.
TEST_F(ImageEvents, ASinkMayReleaseTheControlWhileHandlingAClick) {
    std::uint32_t cookie = 0;
    ASSERT_EQ(point_->Advise(sink_.get(), &cookie), S_OK);
    // The connection point shares the control's count, so dropping it here leaves control_ as the
    // last reference.
    point_ = nullptr;
    QPointer<QWidget> shown(widget());
    // Clearing control_ inside the OnClick handler frees the control while its widget is still
    // handling the click.
    sink_->onEvent = [this] { control_ = nullptr; };
    QTest::mouseClick(shown.data(), Qt::LeftButton);
    EXPECT_EQ(control_.get(), nullptr);
    EXPECT_EQ(sink_->count(kOnClick), 1);
    ASSERT_FALSE(shown.isNull()) << "deleted inside its own event";
    // The widget outlives its own event: it is hidden at once and its deletion is only posted.
    EXPECT_FALSE(shown->isVisible());
    // Delivering the posted DeferredDelete events carries out the deletion, after which the
    // QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

} // namespace
