#pragma once

// What a connected capture source offers: its newest picture, the formats of its format dialog
// and the controls of its source dialog. Cameras and the built-in test pattern both offer them.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace ov {

// Time between frames as a fraction of a second, as the device reports it.
struct FrameInterval {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    bool IsSet() const { return numerator != 0 && denominator != 0; }
    friend bool operator==(const FrameInterval&, const FrameInterval&) = default;
};
// "30 fps", "7.5 fps".
QString FrameRateText(FrameInterval interval);

struct FrameSizeChoice {
    QSize size;
    std::vector<FrameInterval> intervals; // empty when the source has no rate to choose
};

struct PixelFormatChoice {
    std::uint32_t fourcc = 0;
    QString description;
    std::vector<FrameSizeChoice> sizes;
};

// The format a source delivers: the device's pixel format it is read in (0 when the source does
// not say), the picture size and the frame interval (unset when not chosen).
struct VideoFormat {
    std::uint32_t fourcc = 0;
    QSize size;
    FrameInterval interval;
    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};

// A failed device call: the errno value and what was being done.
struct DeviceError {
    int errnum = 0;
    QString what;
};

struct ControlInfo {
    enum class Kind { Invalid, Integer, Boolean, Menu };
    std::uint32_t id = 0;
    Kind kind = Kind::Invalid;
    QString name;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
    bool readOnly = false;
    std::vector<std::pair<int, QString>> menu; // index and text of each menu entry
};

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // False once the device has gone away; the source then delivers nothing more.
    virtual bool IsAlive() const = 0;
    // The newest picture, or a null image while none has arrived.
    virtual QImage Frame() = 0;
    // The newest picture as a 24-bit bitmap file (FrameToBmp24), empty while none has arrived.
    // Sources that keep their last file and change only what moved override it.
    virtual QByteArray FrameAsBitmapFile();
    virtual std::vector<PixelFormatChoice> Formats() = 0;
    virtual VideoFormat CurrentFormat() const = 0;
    // Switches to the format. When it cannot, fills *error and returns false; the source then
    // goes on in its previous format, or is lost when even that cannot be had again.
    virtual bool SetFormat(const VideoFormat& format, DeviceError* error) = 0;
    virtual std::vector<ControlInfo> Controls() = 0;
    virtual bool SetControl(std::uint32_t id, int value) = 0;
};

} // namespace ov
