// Feeds arbitrary bytes to the metafile reader and plays whatever it accepts. Refusing with
// EPictureFile is the expected outcome for most inputs; anything else (a crash, a sanitizer
// report, another exception) is a fault.

#include "core/OvErrors.h"
#include "metafile/Metafile.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

namespace {

// Text in a metafile needs fonts, and fonts need a GUI application for the whole run.
void EnsureGuiApplication() {
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "metafile_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureGuiApplication();
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const ov::Metafile metafile = ov::Metafile::Parse(bytes);
        QImage image(64, 32, QImage::Format_RGB32);
        QPainter painter(&image);
        metafile.play(painter, QRectF(0, 0, 64, 32));
        // A lopsided target as well: text and clips must survive any stretch.
        metafile.play(painter, QRectF(0, 0, 640, 2));
    } catch (const ov::EPictureFile&) {
    }
    return 0;
}
