// Burning the text layer into the picture.
#include "graphics/PictureOps.h"

#include "graphics/BitmapGraphic.h"
#include "core/OvErrors.h"
#include "graphics/TextFormat.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>

#include <cmath>
#include <utility>

namespace ov {

namespace {

const QString kFallbackFamily = QStringLiteral("DejaVu Sans");

// Fonts need the platform's font database, which exists only with a QGuiApplication; without
// one Qt would abort the whole process.
void RequireGuiApplication() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EOvError("Cannot draw text: the host application has no QGuiApplication, so no "
                       "fonts are available");
}

// Sizes are in points at 96 dots per inch, so the output does not depend on the screen.
QFont MakeFont(const FontSpec& spec) {
    QFont font;
    const QString name = QString::fromLatin1(spec.name.data(), qsizetype(spec.name.size()));
    // The toolkit's default face does not exist here; unknown faces fall back the same way.
    if (name.isEmpty() || name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        font.setFamily(kFallbackFamily);
    else
        font.setFamilies(QStringList{name, kFallbackFamily});
    font.setPixelSize(std::max(1, int(std::lround(spec.size * 96.0 / 72.0))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    return font;
}

// 8-bit text with CR LF (or a lone LF) between lines.
QString TextOf(const std::string& text) {
    QString result = QString::fromLatin1(text.data(), qsizetype(text.size()));
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return result;
}

// The picture's pixels to draw on. A bitmap that no one else holds hands its pixels over;
// anything else is rendered, and the painter copies the shared pixels once when it starts.
QImage TakePixels(PictureHolder& picture) {
    Graphic* graphic = picture.graphic().get();
    if (graphic->kind() == GraphicKind::Bitmap && !graphic->transparent() &&
        picture.graphic().use_count() == 1)
        return static_cast<BitmapGraphic*>(graphic)->takeImage();
    return RenderPicture(picture);
}

} // namespace

void DrawTextLayer(PictureHolder& picture, const TextLayer& layer, Rect& box) {
    if (!picture.hasGraphic())
        throw ENoGraphic("No graphic to add text to!");
    RequireGuiApplication();

    try {
        const QRect target(layer.box.Left, layer.box.Top, layer.box.width(), layer.box.height());
        const QtTextFormat format = MapDrawTextFormat(layer.format);
        const QFont font = MakeFont(layer.font);
        const QString text = TextOf(layer.text);

        if (format.measureOnly) {
            // Measured with the layer's own font, so the box fits the text that is drawn.
            const QRect needed = QFontMetrics(font).boundingRect(target, format.flags, text);
            const Rect measured{layer.box.Left, layer.box.Top, layer.box.Left + needed.width(),
                                layer.box.Top + needed.height()};
            box = measured;
            return;
        }

        QImage pixels = TakePixels(picture);
        if (!pixels.isNull()) {
            QPainter painter(&pixels);
            if (!painter.isActive())
                throw EOvError("Cannot draw on the picture");
            const bool boxEmpty = target.width() <= 0 || target.height() <= 0;
            if (layer.fill && !boxEmpty)
                painter.fillRect(target, ResolveColor(layer.fillColor));
            // Text clipped to an empty box shows nothing.
            if (!text.isEmpty() && !(format.clip && boxEmpty)) {
                painter.setFont(font);
                painter.setPen(ResolveColor(layer.font.color));
                painter.drawText(target, format.flags, text);
            }
        }
        picture.setGraphic(MakeBitmapGraphic(std::move(pixels)));
    } catch (...) {
        picture.setGraphic(nullptr);
        throw;
    }
}

} // namespace ov
