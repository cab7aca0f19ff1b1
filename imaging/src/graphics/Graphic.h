#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class QRect;

namespace ov {

// A rectangle in picture pixels; width and height are derived, never stored.
struct Rect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int32_t width() const { return Right - Left; }
    std::int32_t height() const { return Bottom - Top; }
    bool operator==(const Rect&) const = default;
};

enum class GraphicKind { Invalid = 0, Bitmap, Jpeg, Icon, Metafile, OlePicture };

// One picture of one kind. Graphics are shared by pointer between the picture holder and the
// OLE pictures handed out, so a graphic is never changed once another holder can see it:
// operations that change pixels make a new graphic.
class Graphic {
public:
    virtual ~Graphic() = default;

    virtual GraphicKind kind() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    bool empty() const { return width() <= 0 || height() <= 0; }

    // Draws the graphic stretched into target (nearest-neighbour for bitmaps).
    virtual void draw(QPainter& painter, const QRect& target) const = 0;

    // Transparency of the graphic itself (a bitmap leaves out its bottom-left pixel's colour).
    virtual bool transparent() const { return transparent_; }
    virtual void setTransparent(bool on) { transparent_ = on; }

    // Whether the graphic carries a palette that changed since markPaletteSeen().
    virtual bool paletteChanged() const { return false; }
    virtual void markPaletteSeen() {}

    // For the component stream: the class name and the graphic's own file data.
    virtual QString className() const = 0;
    virtual QByteArray fileData() const = 0;

protected:
    bool transparent_ = false;
};

using GraphicPtr = std::shared_ptr<Graphic>;

// Holds at most one graphic and reports every change of it.
class PictureHolder {
public:
    const GraphicPtr& graphic() const { return graphic_; }
    bool hasGraphic() const { return graphic_ != nullptr; }
    int width() const { return graphic_ ? graphic_->width() : 0; }
    int height() const { return graphic_ ? graphic_->height() : 0; }

    // Replaces the graphic (nullptr empties the holder) and fires onChange.
    void setGraphic(GraphicPtr graphic);

    std::function<void()> onChange;

private:
    GraphicPtr graphic_;
};

} // namespace ov
