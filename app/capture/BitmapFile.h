#pragma once

#include <QByteArray>
#include <QImage>

namespace ov {

// The picture as a 24-bit bitmap file: the 14-byte file header, the 40-byte information
// header, then the rows bottom-up in blue-green-red order, each padded to four bytes.
QByteArray FrameToBmp24(const QImage& image);

} // namespace ov
