/*
 * Turns frame intervals into rate text and gives every source a default bitmap-file grab built on
 * its Frame().
 */
#include "capture/CaptureSource.h"

#include "capture/BitmapFile.h"

#include <QRegularExpression>

namespace ov {

QString FrameRateText(FrameInterval interval) {
    if (!interval.IsSet())
        return {};
    // fps is denominator over numerator: 1/30 gives "30.00", which the pattern trims to "30 fps",
    // and 2/15 gives "7.50", which becomes "7.5 fps".
    const double fps = double(interval.denominator) / interval.numerator;
    return QString::number(fps, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))) +
           QStringLiteral(" fps");
}

QByteArray CaptureSource::FrameAsBitmapFile() {
    const QImage picture = Frame();
    return picture.isNull() ? QByteArray() : FrameToBmp24(picture);
}

} // namespace ov
