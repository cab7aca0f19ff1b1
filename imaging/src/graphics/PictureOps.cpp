#include "graphics/PictureOps.h"

#include "codecs/Codecs.h"
#include "graphics/BitmapGraphic.h"
#include "graphics/JpegGraphic.h"
#include "core/OvErrors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ov {

namespace {

// A fresh device bitmap starts white; pixels that nothing is drawn onto keep that colour.
constexpr QRgb kBlankPixel = 0xFFFFFFFFu;

QImage NewBitmapImage(int width, int height) {
    if (width > kMaxPictureSide || height > kMaxPictureSide ||
        static_cast<long long>(width) * height > kMaxPicturePixels)
        throw EOvError("Picture too large (" + std::to_string(width) + " x " +
                       std::to_string(height) + ")");
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw EOvError("Not enough memory for a picture of " + std::to_string(width) + " x " +
                       std::to_string(height));
    return image;
}

// For each target position from 0 to count - 1 that lies inside [targetFrom, targetTo), the
// source position in [sourceFrom, sourceTo) that it takes, by pixel centres (either interval
// may run backwards, which mirrors). Positions that fall outside the source's 0 .. sourceSize
// are left out. The result is the first target position and the source positions from there.
struct AxisMap {
    int first = 0;
    std::vector<int> source;
};

AxisMap MapAxis(int count, int targetFrom, int targetTo, int sourceFrom, int sourceTo,
                int sourceSize) {
    AxisMap map;
    const int lo = std::max(0, std::min(targetFrom, targetTo));
    const int hi = std::min(count, std::max(targetFrom, targetTo));
    if (lo >= hi || sourceFrom == sourceTo || sourceSize <= 0)
        return map;
    const double scale = double(sourceTo - sourceFrom) / double(targetTo - targetFrom);
    map.source.reserve(static_cast<std::size_t>(hi - lo));
    for (int t = lo; t < hi; ++t) {
        const double s = std::floor(sourceFrom + (t + 0.5 - targetFrom) * scale);
        const bool inside = s >= 0 && s < sourceSize;
        // The mapping is monotonic, so the inside positions are one run.
        if (!inside) {
            if (map.source.empty())
                continue;
            break;
        }
        if (map.source.empty())
            map.first = t;
        map.source.push_back(static_cast<int>(s));
    }
    return map;
}

// Where StretchNearest reads its pixels from: 32-bit rows of an image...
class Rgb32Rows {
public:
    explicit Rgb32Rows(const QImage& image) : image_(image) {}
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    void copy(int row, const int* columns, int count, QRgb* out) const {
        const auto* in = reinterpret_cast<const QRgb*>(image_.constScanLine(row));
        for (int c = 0; c < count; ++c)
            out[c] = in[columns[c]];
    }

private:
    const QImage& image_;
};

// ...or the 24-bit rows of a bitmap file, of which only the pixels taken are decoded.
class Bgr24Rows {
public:
    explicit Bgr24Rows(const Bgr24Pixels& pixels) : pixels_(pixels) {}
    int width() const { return pixels_.width(); }
    int height() const { return pixels_.height(); }
    void copy(int row, const int* columns, int count, QRgb* out) const {
        const uchar* in = pixels_.row(row);
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN &&
            in + 3 * qsizetype(pixels_.width()) < pixels_.end()) {
            // One 32-bit load per pixel takes the next byte along, which the opaque alpha
            // replaces; every row but the one that ends the data has a byte after its last pixel.
            for (int c = 0; c < count; ++c) {
                QRgb pixel = 0;
                std::memcpy(&pixel, in + 3 * qsizetype(columns[c]), 4);
                out[c] = 0xFF000000u | pixel;
            }
            return;
        }
        for (int c = 0; c < count; ++c) {
            const uchar* p = in + 3 * qsizetype(columns[c]);
            out[c] = 0xFF000000u | (QRgb(p[2]) << 16) | (QRgb(p[1]) << 8) | p[0];
        }
    }

private:
    const Bgr24Pixels& pixels_;
};

// The nearest-neighbour copy of src's region of source into dest's rectangle of a new image of
// dest's size (the stretch that drops rows and columns without blending).
template <class Rows> QImage StretchNearest(const Rows& source, const Rect& src, const Rect& dest) {
    const int width = dest.width();
    const int height = dest.height();
    if (width <= 0 || height <= 0)
        return QImage();
    QImage target = NewBitmapImage(width, height);

    const AxisMap columns =
        MapAxis(width, dest.Left, dest.Right, src.Left, src.Right, source.width());
    const AxisMap rows =
        MapAxis(height, dest.Top, dest.Bottom, src.Top, src.Bottom, source.height());
    const bool coversAll = columns.first == 0 && columns.source.size() == std::size_t(width) &&
                           rows.first == 0 && rows.source.size() == std::size_t(height);
    if (!coversAll)
        target.fill(kBlankPixel);

    const int columnCount = static_cast<int>(columns.source.size());
    for (std::size_t r = 0; r < rows.source.size(); ++r) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(rows.first + int(r))) + columns.first;
        source.copy(rows.source[r], columns.source.data(), columnCount, out);
    }
    return target;
}

int RoundHalfEven(double value) {
    const double clamped =
        std::clamp(std::nearbyint(value), double(std::numeric_limits<std::int32_t>::min()),
                   double(std::numeric_limits<std::int32_t>::max()));
    return static_cast<int>(clamped);
}

} // namespace

GraphicPtr MakeBitmapGraphic(QImage image) {
    return std::make_shared<BitmapGraphic>(std::move(image));
}

QImage RenderPicture(const PictureHolder& picture) {
    const Graphic* graphic = picture.graphic().get();
    if (!graphic)
        return QImage();
    // Opaque bitmaps and decoded JPEG images already are such an image: share it, copy nothing.
    if (!graphic->transparent()) {
        if (graphic->kind() == GraphicKind::Bitmap)
            return static_cast<const BitmapGraphic*>(graphic)->image();
        if (graphic->kind() == GraphicKind::Jpeg)
            return static_cast<const JpegGraphic*>(graphic)->decoded();
    }
    if (graphic->empty())
        return QImage();
    QImage image = NewBitmapImage(graphic->width(), graphic->height());
    image.fill(kBlankPixel);
    {
        QPainter painter(&image);
        graphic->draw(painter, QRect(0, 0, image.width(), image.height()));
    }
    return image;
}

void ResizePicture(PictureHolder& picture, const Rect& src, const Rect& dest) {
    if (!picture.hasGraphic())
        throw ENoGraphic("No graphic to resize!");
    try {
        // A bitmap stays a bitmap (keeping its transparency); any other kind becomes one.
        const Graphic& old = *picture.graphic();
        const bool transparent = old.kind() == GraphicKind::Bitmap && old.transparent();
        const Bgr24Pixels* filePixels = old.kind() == GraphicKind::Bitmap && !transparent
                                            ? static_cast<const BitmapGraphic&>(old).filePixels()
                                            : nullptr;
        QImage stretched;
        if (filePixels) {
            stretched = StretchNearest(Bgr24Rows(*filePixels), src, dest);
        } else {
            QImage source = RenderPicture(picture);
            if (!source.isNull() && source.format() != QImage::Format_RGB32)
                source = source.convertToFormat(QImage::Format_RGB32);
            stretched = StretchNearest(Rgb32Rows(source), src, dest);
        }
        GraphicPtr resized = MakeBitmapGraphic(std::move(stretched));
        resized->setTransparent(transparent);
        picture.setGraphic(std::move(resized));
    } catch (...) {
        picture.setGraphic(nullptr);
        throw;
    }
}

Rect PlacementRect(int gw, int gh, int w, int h, const PlacementFlags& flags) {
    if (gw <= 0 || gh <= 0)
        return Rect{};
    int pw = gw;
    int ph = gh;
    if (flags.fixedAspect) {
        const bool shrink = flags.stretchShrink && (gw > w || gh > h);
        const bool expand = flags.stretchExpand && (gw < w || gh < h);
        if (shrink || expand) {
            const double ratio = double(gh) / double(gw);
            pw = w;
            ph = RoundHalfEven(w * ratio);
            if (ph > h) {
                ph = h;
                pw = RoundHalfEven(h / ratio);
            }
        }
    } else {
        if (flags.stretchShrink) {
            if (gw > w)
                pw = w;
            if (gh > h)
                ph = h;
        }
        if (flags.stretchExpand) {
            if (gw < w)
                pw = w;
            if (gh < h)
                ph = h;
        }
    }
    int x = 0;
    int y = 0;
    if (flags.center) {
        // Integer division truncates toward zero: an oversized picture is cut evenly.
        x = static_cast<int>((static_cast<long long>(w) - pw) / 2);
        y = static_cast<int>((static_cast<long long>(h) - ph) / 2);
    }
    return Rect{x, y, x + pw, y + ph};
}

} // namespace ov
