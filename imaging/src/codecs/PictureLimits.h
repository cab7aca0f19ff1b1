#pragma once

// Size checks shared by the decoders: every one of them asks here before it allocates.

#include <QImage>

namespace ov {

// Refuses (EPictureFile) a picture with no pixels, a side above kMaxPictureSide or more than
// kMaxPicturePixels. kind names the file kind in the message ("Bitmap", "JPEG image", ...).
void CheckPictureSize(const char* kind, long long width, long long height);

// A picture of a checked size; refuses instead of handing back a null image when memory is short.
QImage AllocatePicture(const char* kind, int width, int height, QImage::Format format);

} // namespace ov
