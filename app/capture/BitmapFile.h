#pragma once

#include <QByteArray>
#include <QImage>
#include <QRegion>

namespace ov {

// The picture as a 24-bit bitmap file: the 14-byte file header, the 40-byte information
// header, then the rows bottom-up in blue-green-red order, each padded to four bytes.
QByteArray FrameToBmp24(const QImage& image);

// Such a file kept in memory from one picture to the next, so that a source whose pictures
// change only in places rewrites only those places.
class BitmapFileImage {
public:
    // Makes the file hold the whole picture.
    void Assign(const QImage& image);
    // Copies the parts of image inside region into the file. image has the size of the
    // file's picture and is 32-bit (Format_RGB32 or Format_ARGB32).
    void Update(const QImage& image, const QRegion& region);

    QSize size() const { return size_; }
    // The whole file; shares its data, so keeping it makes the next update copy the file.
    const QByteArray& bytes() const { return file_; }

private:
    char* row(int y); // of the picture, counted from the top

    QByteArray file_;
    QSize size_;
    qsizetype stride_ = 0;
};

} // namespace ov
