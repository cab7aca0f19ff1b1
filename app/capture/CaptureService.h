#pragma once

// The program's capture service: up to ten drivers by name (the cameras found, then the
// built-in test pattern), connect by index, the newest picture, grab to a bitmap file, and the
// error and status numbers that reach the window through its callbacks. One device is
// connected at a time and stays open until another is connected.

#include "capture/CaptureSource.h"
#include "capture/DeviceIo.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ov {


constexpr int kMaxCaptureDrivers = 10;
inline constexpr char kTestPatternName[] = "Test Pattern";

// Error numbers: 418 when the device is missing, unplugged or used by another program
// (ENOENT, ENODEV, EBUSY); 400 when it is there but fails otherwise.
constexpr int kCaptureErrorUnavailable = 418;
constexpr int kCaptureErrorFailed = 400;
// Status number: a source delivers pictures (after connecting and after a format change).
constexpr int kCaptureStatusStreaming = 1;

// What the window shows for an error number: only 418 reaches the user.
struct CaptureErrorText {
    QString title;
    QString text;
};
std::optional<CaptureErrorText> CaptureErrorMessage(int number);

class CaptureService {
public:
    using Callback = std::function<void(int number, const QString& text)>;

    // devicePattern: where the cameras are looked for, "%1" standing for 0, 1, 2, ...
    explicit CaptureService(DeviceIo& io, QString devicePattern = QStringLiteral("/dev/video%1"));
    ~CaptureService();
    CaptureService(const CaptureService&) = delete;
    CaptureService& operator=(const CaptureService&) = delete;

    // Looks for the drivers again and returns their names, cameras first (in device order,
    // without the gaps between device numbers), the test pattern last. Disconnects.
    QStringList EnumerateDrivers();
    QStringList DriverNames() const;

    // Connects the driver at that position of the list; false when it cannot (the previous
    // source then stays connected, unless it was the same device).
    bool Connect(int index);
    bool IsConnected() const;
    int ConnectedIndex() const { return IsConnected() ? connected_ : -1; }

    // The connected source (null when none is connected), for the format and source dialogs.
    CaptureSource* Source();
    // Switches the connected source to the format and remembers it for that driver.
    bool SetFormat(const VideoFormat& format);

    // The newest picture of the connected source, null when there is none.
    QImage Frame();
    // Writes the newest picture as a 24-bit bitmap file. False, with no file written, when
    // there is no picture (nothing connected, the device gone, the first frames not yet in)
    // or the file cannot be written.
    bool GrabToFile(const QString& path);

    void SetErrorCallback(Callback callback) { onError_ = std::move(callback); }
    void SetStatusCallback(Callback callback) { onStatus_ = std::move(callback); }
    void RemoveCallbacks();

private:
    struct Driver {
        QString name;
        QString devicePath; // empty for the test pattern
        std::optional<VideoFormat> chosenFormat;
    };

    std::unique_ptr<CaptureSource> open(int index, DeviceError* error);
    void reportError(int errnum, const QString& what);
    void reportStreaming();

    DeviceIo& io_;
    QString devicePattern_;
    std::vector<Driver> drivers_;
    std::unique_ptr<CaptureSource> source_;
    int connected_ = -1;
    bool unavailableLogged_ = false;
    Callback onError_;
    Callback onStatus_;
};

} // namespace ov
