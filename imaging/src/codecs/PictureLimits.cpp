/*
 * Size checks shared by the decoders: CheckPictureSize throws EPictureFile for empty or oversized
 * dimensions, and AllocatePicture runs it before building the QImage.
 */
#include "codecs/PictureLimits.h"

#include "codecs/Codecs.h"
#include "core/OvErrors.h"

namespace ov {

namespace {

std::string SizeText(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

} // namespace

void CheckPictureSize(const char* kind, long long width, long long height) {
    if (width <= 0 || height <= 0) {
        throw EPictureFile(std::string(kind) + " has no pixels (" + SizeText(width, height) + ")");
    }
    // Short-circuiting computes the product only once both sides are within kMaxPictureSide.
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
        throw EPictureFile(std::string(kind) + " is too large (" + SizeText(width, height) + ")");
    }
}

QImage AllocatePicture(const char* kind, int width, int height, QImage::Format format) {
    CheckPictureSize(kind, width, height);
    QImage image(width, height, format);
    // QImage comes back null when its pixel memory cannot be allocated.
    if (image.isNull()) {
        throw EPictureFile(std::string("Not enough memory for a ") + kind + " of " +
                           SizeText(width, height));
    }
    return image;
}

} // namespace ov
