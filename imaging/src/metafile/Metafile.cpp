/*
 * Reads a WMF or EMF file once into a recording and plays that recording scaled into any
 * rectangle. Parse picks the reader from the file's own signature, checks the frame's size against
 * the picture limits, and keeps the recording, its bounds and the original bytes together. play
 * then maps those bounds onto the target each time it is called.
 */
#include "metafile/Metafile.h"

#include "codecs/Codecs.h"
#include "core/OvErrors.h"
#include "metafile/MetafileRecording.h"

#include <QPainter>

#include <cmath>

namespace ov {

Metafile Metafile::Parse(const QByteArray& file) {
    Metafile result;
    metafile::RecordedFrame frame;
    // The EMF check runs first, and data that passes neither check is refused.
    if (metafile::IsEmf(file)) {
        result.enhanced_ = true;
        frame = metafile::RecordEmf(file);
    } else if (metafile::IsWmf(file)) {
        frame = metafile::RecordWmf(file);
    } else {
        throw EPictureFile("Not a Windows metafile");
    }

    const double width = std::round(frame.size.width());
    const double height = std::round(frame.size.height());
    // The negated comparison also rejects a NaN size, and zero-width or zero-height bounds would
    // divide by zero in play.
    if (!(width >= 1 && height >= 1) || frame.bounds.width() == 0 || frame.bounds.height() == 0)
        throw EPictureFile("Metafile has no size");
    // Whoever shows the picture makes a bitmap of this size.
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        throw EPictureFile("Metafile is too large");
    result.size_ = QSize(static_cast<int>(width), static_cast<int>(height));
    result.bounds_ = frame.bounds;
    result.recording_ = std::move(frame.picture);
    result.data_ = file;
    return result;
}

void Metafile::play(QPainter& painter, const QRectF& target) const {
    if (target.isEmpty() || bounds_.width() == 0 || bounds_.height() == 0)
        return;
    painter.save();
    // The picture stays inside its rectangle, whatever its records draw beyond the frame.
    painter.setClipRect(target, Qt::IntersectClip);
    // This maps bounds onto target: for bounds left 10 and width 100 with target left 0 and width
    // 50, x 10 goes to 0 and x 110 goes to 50, and negative bounds extents flip the image. Passing
    // true composes this with the painter's existing transform.
    painter.setTransform(QTransform::fromTranslate(-bounds_.left(), -bounds_.top()) *
                             QTransform::fromScale(target.width() / bounds_.width(),
                                                   target.height() / bounds_.height()) *
                             QTransform::fromTranslate(target.left(), target.top()),
                         true);
    recording_.play(painter);
    // Undoes both the clip and the transform, so the caller's painter state is unchanged.
    painter.restore();
}

} // namespace ov
