#pragma once

// Picture file codecs. Every decoder refuses damaged input with EPictureFile and a clear
// message: a side above 65535 or more than 100 megapixels, truncated data, data that ends
// before the last row, offsets outside the data, more than 100 JPEG scans. No decoder allocates
// from an unchecked header.

#include <QByteArray>
#include <QImage>

#include <variant>

namespace ov {

constexpr int kMaxPictureSide = 65535;
constexpr long long kMaxPicturePixels = 100'000'000;

// Windows bitmap files (1, 4, 8, 16, 24 and 32 bits, top-down or bottom-up, RLE4/RLE8,
// bit fields). The result is QImage::Format_RGB32.
QImage DecodeBmp(const QByteArray& file);

// The pixels of an uncompressed 24-bit bitmap file left where the file holds them: blue, green
// and red bytes, rows padded to four bytes, bottom-up or top-down. Frames from capture devices
// come as such files and are mostly only rescaled, which needs a fraction of their pixels; this
// spares decoding all of them first.
class Bgr24Pixels {
public:
    // The caller has checked that width x height pixels lie in file from offset on (the last
    // row may lack its padding).
    Bgr24Pixels(QByteArray file, qsizetype offset, int width, int height, bool topDown);

    int width() const { return width_; }
    int height() const { return height_; }
    // Row y counted from the top: width pixels of three bytes each.
    const uchar* row(int y) const { return first_ + y * step_; }
    // The end of the data the rows lie in: bytes up to here may be read.
    const uchar* end() const {
        return reinterpret_cast<const uchar*>(file_.constData()) + file_.size();
    }
    // All pixels decoded, as QImage::Format_RGB32; throws EPictureFile when memory is short.
    QImage ToImage() const;

private:
    QByteArray file_;
    const uchar* first_ = nullptr; // the top row, inside file_
    qsizetype step_ = 0;           // from one row to the one below it
    int width_ = 0;
    int height_ = 0;
};

// Reads a bitmap file with the checks of DecodeBmp: an uncompressed 24-bit one comes back with
// its pixels undecoded (the file data is shared, not copied), any other kind decoded.
std::variant<QImage, Bgr24Pixels> ReadBmp(const QByteArray& file);
// A device-independent bitmap as metafiles and icons carry it: a BITMAPINFOHEADER (or
// BITMAPCOREHEADER), the colour table, then the bits (no file header). Same result and checks
// as DecodeBmp.
QImage DecodeDib(const QByteArray& dib);
// A 24-bit bottom-up bitmap file of the image (an empty image gives a header-only file).
QByteArray EncodeBmp24(const QImage& image);

struct JpegHeader {
    int width = 0;
    int height = 0;
    bool grayscale = false;
    bool progressive = false;
};
// Reads only the header (throws EPictureFile for a damaged one, and for a picture larger than
// the rest of the file could possibly fill).
JpegHeader ReadJpegHeader(const QByteArray& file);
// Full-size 24-bit decode, result QImage::Format_RGB32. libjpeg errors give "JPEG error #%d";
// so do the warnings after which libjpeg would make pixels up (data that ends or breaks off
// before the last row), with their own number.
QImage DecodeJpeg(const QByteArray& file);
// Baseline JFIF, 4:2:0, float DCT, standard tables, libjpeg's quality scaling with baseline
// forced (0 acts as 1, above 100 as 100). quality is the already masked low 8 bits (0..255).
// An empty image gives empty data: there is nothing to compress.
QByteArray EncodeJpeg(const QImage& image, int quality);

// Icon files (.ico): the largest image of the directory, with its transparency as alpha.
// Result QImage::Format_ARGB32.
QImage DecodeIcon(const QByteArray& file);

} // namespace ov
