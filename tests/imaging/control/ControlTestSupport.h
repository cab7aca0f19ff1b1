#pragma once

// Helpers of the image control tests: pictures to put, an event sink, a paint counter, a host
// window, error records and a fixture that checks that every object a test made is gone.

#include "ComObjectTest.h"
#include "control/OvImageX.h"
#include "core/ComObject.h"
#include "core/ErrorInfo.h"
#include "core/Module.h"
#include "graphics/PictureOps.h"
#include "objects/OlePicture.h"

#include "OvAPI/OvAPI.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ovtest {

// A bitmap picture of one colour, as OvGraphicX.Picture hands it out.
inline ComPtr<IPictureDisp> SolidPicture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return ov::com::MakeObject<ov::PictureObject>(ov::MakeBitmapGraphic(std::move(image)));
}

// A picture of four quadrants in four colours, to see where its parts land when scaled.
inline ComPtr<IPictureDisp> QuadrantPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = width / 2, h = height / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, width - w, h, Qt::green);
    painter.fillRect(0, h, w, height - h, Qt::blue);
    painter.fillRect(w, h, width - w, height - h, Qt::yellow);
    painter.end();
    return ov::com::MakeObject<ov::PictureObject>(ov::MakeBitmapGraphic(std::move(image)));
}

// An IOvImageXEvents sink: counts the events by DISPID and can run a step on each.
class EventSink final : public ov::com::ComObject<EventSink, IDispatch> {
public:
    std::map<DISPID, int> fired;
    std::function<void()> onEvent;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object && riid == DIID_IOvImageXEvents) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT*,
                   EXCEPINFO*, std::uint32_t*) override {
        EXPECT_EQ(flags, DISPATCH_METHOD);
        EXPECT_EQ(params ? params->cArgs : 0u, 0u);
        ++fired[id];
        if (onEvent)
            onEvent();
        return S_OK;
    }
    int count(DISPID id) const {
        auto it = fired.find(id);
        return it == fired.end() ? 0 : it->second;
    }
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Every object made during a test must be released by its end.
class ControlTest : public ComObjectTest {
protected:
    static ComPtr<ov::ImageControl> NewControl() { return ov::com::MakeObject<ov::ImageControl>(); }

    // Places the control in a shown window of its own and waits until it can paint.
    void host(ov::ImageControl& control, int left, int top, int width, int height) {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        ASSERT_EQ(control.SetParentWidget(window_.get()), S_OK);
        ASSERT_EQ(control.SetBounds(left, top, width, height), S_OK);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    std::unique_ptr<QWidget> window_;
};

} // namespace ovtest
