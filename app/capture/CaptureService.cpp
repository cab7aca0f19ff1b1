#include "capture/CaptureService.h"

#include "capture/TestPattern.h"
#include "capture/V4l2Camera.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>

namespace ov {

namespace {

Q_LOGGING_CATEGORY(lcCapture, "ov.capture")

// Device numbers looked at when listing cameras; V4L2 numbers its nodes densely from 0, but
// metadata and output nodes sit between the cameras.
constexpr int kDeviceNodesProbed = 64;

bool IsUnavailable(int errnum) {
    return errnum == ENOENT || errnum == ENODEV || errnum == EBUSY;
}

} // namespace

std::optional<CaptureErrorText> CaptureErrorMessage(int number) {
    if (number != kCaptureErrorUnavailable)
        return std::nullopt;
    return CaptureErrorText{
        QStringLiteral("Error ") + QString::number(number),
        QStringLiteral("Capture device was not detected or may be in use by another program.")};
}

CaptureService::CaptureService(DeviceIo& io, QString devicePattern)
    : io_(io), devicePattern_(std::move(devicePattern)) {}

CaptureService::~CaptureService() = default;

QStringList CaptureService::EnumerateDrivers() {
    source_.reset();
    connected_ = -1;
    drivers_.clear();
    for (int n = 0; n < kDeviceNodesProbed && int(drivers_.size()) < kMaxCaptureDrivers - 1; ++n) {
        const QString path = devicePattern_.arg(n);
        if (const auto name = ProbeCaptureDevice(io_, path))
            drivers_.push_back({name->isEmpty() ? path : *name, path, std::nullopt});
    }
    drivers_.push_back({QString::fromLatin1(kTestPatternName), QString(), std::nullopt});
    return DriverNames();
}

QStringList CaptureService::DriverNames() const {
    QStringList names;
    for (const Driver& driver : drivers_)
        names << driver.name;
    return names;
}

bool CaptureService::Connect(int index) {
    if (index < 0 || index >= int(drivers_.size()))
        return false;
    if (index == connected_) {
        // The same device again: it has to be let go before it can be opened anew.
        source_.reset();
        connected_ = -1;
    }
    DeviceError error;
    std::unique_ptr<CaptureSource> source = open(index, &error);
    if (!source) {
        reportError(error.errnum, error.what);
        return false;
    }
    source_ = std::move(source);
    connected_ = index;
    unavailableLogged_ = false;
    reportStreaming();
    return true;
}

std::unique_ptr<CaptureSource> CaptureService::open(int index, DeviceError* error) {
    const Driver& driver = drivers_[std::size_t(index)];
    const VideoFormat wanted = driver.chosenFormat.value_or(VideoFormat{});
    if (driver.devicePath.isEmpty()) {
        auto pattern = std::make_unique<TestPattern>();
        if (driver.chosenFormat)
            pattern->SetFormat(wanted, error);
        return pattern;
    }
    return V4l2Camera::Open(
        io_, driver.devicePath, wanted,
        [this](const DeviceError& lost) { reportError(lost.errnum, lost.what); }, error);
}

bool CaptureService::IsConnected() const {
    return source_ && source_->IsAlive();
}

CaptureSource* CaptureService::Source() {
    return IsConnected() ? source_.get() : nullptr;
}

bool CaptureService::SetFormat(const VideoFormat& format) {
    if (!IsConnected())
        return false;
    DeviceError error;
    if (!source_->SetFormat(format, &error)) {
        // A camera that could not even go back to its old format has reported itself lost.
        if (source_->IsAlive())
            reportError(error.errnum, error.what);
        return false;
    }
    drivers_[std::size_t(connected_)].chosenFormat = format;
    reportStreaming();
    return true;
}

QImage CaptureService::Frame() {
    return IsConnected() ? source_->Frame() : QImage();
}

bool CaptureService::GrabToFile(const QString& path) {
    if (!IsConnected())
        return false;
    const QByteArray bitmap = source_->FrameAsBitmapFile();
    if (bitmap.isEmpty())
        return false;
    // Written over the old bitmap in place and then cut to length, not emptied first: on ext4,
    // emptying a file whose pages are still being written back waits for them in the open and
    // forces a flush at the close, several milliseconds per frame.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.write(bitmap) == bitmap.size() &&
           file.resize(bitmap.size());
}

void CaptureService::RemoveCallbacks() {
    onError_ = nullptr;
    onStatus_ = nullptr;
}

void CaptureService::reportError(int errnum, const QString& what) {
    const QString text =
        what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnum));
    const bool unavailable = IsUnavailable(errnum);
    // A missing camera is said once until one connects again, however often it is asked for.
    if (!unavailable || !unavailableLogged_)
        qCWarning(lcCapture).noquote() << text;
    if (unavailable)
        unavailableLogged_ = true;
    const Callback callback = onError_;
    if (callback)
        callback(unavailable ? kCaptureErrorUnavailable : kCaptureErrorFailed, text);
}

void CaptureService::reportStreaming() {
    const Callback callback = onStatus_;
    if (!callback)
        return;
    const QSize size = source_->CurrentFormat().size;
    callback(kCaptureStatusStreaming, QStringLiteral("%1: %2 x %3")
                                          .arg(drivers_[std::size_t(connected_)].name)
                                          .arg(size.width())
                                          .arg(size.height()));
}

} // namespace ov
