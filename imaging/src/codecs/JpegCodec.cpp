// Every libjpeg call of the library lives in this file.
//
// libjpeg reports errors by calling error_exit, which must not return; ours longjmps back to
// the guarded call in progress. The guarded functions below hold only plain C data, so the jump
// skips no destructor, and they simply report failure to their C++ caller, which throws. The
// libjpeg objects themselves belong to RAII wrappers created before any guarded call.

#include "codecs/Codecs.h"

#include "codecs/PictureLimits.h"
#include "core/OvErrors.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: the arithmetic-coding messages depend on the configuration it includes.
#include <jerror.h>

namespace ov {

namespace {

constexpr int kMaxScans = 100;

// QImage::Format_RGB32 is the 32-bit value 0xFFRRGGBB in the machine's byte order. The encoder
// ignores the fourth byte; the decoder must set it to 0xFF, which only the alpha variants do.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32In = JCS_EXT_BGRX;
constexpr J_COLOR_SPACE kRgb32Out = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kRgb32In = JCS_EXT_XRGB;
constexpr J_COLOR_SPACE kRgb32Out = JCS_EXT_ARGB;
#endif

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool tooManyScans;
};

ErrorManager* Errors(j_common_ptr cinfo) {
    return reinterpret_cast<ErrorManager*>(cinfo->err);
}

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
    std::longjmp(Errors(cinfo)->jump, 1);
}

// Warnings after which libjpeg makes pixels up instead of decoding them: the file ended, a
// marker came where coded data was due, a missing restart marker made it skip a segment, or a
// bad arithmetic code made it give up the rest of a segment. A picture completed that way is a
// damaged file, not a success: a tiny file could otherwise claim a huge picture.
bool MakesUpPixels(int code) {
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC ||
           code == JWRN_ARITH_BAD_CODE;
}

void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) {
        return; // trace messages
    }
    // Other warnings are damaged data that libjpeg decodes around.
    if (MakesUpPixels(cinfo->err->msg_code)) {
        cinfo->err->error_exit(cinfo);
    }
    ++cinfo->err->num_warnings;
}

void OutputNothing(j_common_ptr) {}

// What the decoder has seen of the scans so far.
struct ScanProgress {
    jpeg_progress_mgr pub;
    // A bit per component index whose DC coefficients some scan carried: a component without
    // one would come out as made-up grey.
    unsigned componentsWithDc;
};

void RecordScan(j_decompress_ptr info) {
    if (info->progressive_mode && info->Ss != 0) {
        return; // a scan of AC coefficients only
    }
    auto* progress = reinterpret_cast<ScanProgress*>(info->progress);
    for (int i = 0; i < info->comps_in_scan; ++i) {
        progress->componentsWithDc |= 1u << info->cur_comp_info[i]->component_index;
    }
}

// Runs between the scans of a multi-scan file, which libjpeg reads whole before the first row:
// a file made of endless tiny scans would keep the decoder busy for a very long time.
void WatchScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) {
        return;
    }
    auto* info = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (info->input_scan_number > kMaxScans) {
        Errors(cinfo)->tooManyScans = true;
        cinfo->err->error_exit(cinfo);
    }
    RecordScan(info);
}

void InitErrors(ErrorManager& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpBack;
    errors.pub.emit_message = EmitMessage;
    errors.pub.output_message = OutputNothing;
    errors.tooManyScans = false;
}

[[noreturn]] void Refuse(const ErrorManager& errors) {
    if (errors.tooManyScans) {
        throw EPictureFile("JPEG file has more than " + std::to_string(kMaxScans) + " scans");
    }
    throw EPictureFile("JPEG error #" + std::to_string(errors.pub.msg_code));
}

// The data ends before the picture does: refused as libjpeg refuses a file that ends early.
[[noreturn]] void RefuseShortData() {
    throw EPictureFile("JPEG error #" + std::to_string(JWRN_JPEG_EOF));
}

// The fewest bits of coded data that can fill every block of every component. A Huffman code
// takes at least one bit: a sequential scan codes each block's DC difference and then its end of
// block (or its last coefficient); a progressive file codes each block's DC difference in some
// scan (Decompressor::Start refuses it otherwise). Arithmetic coding can take less than a bit
// per block, so it has no such bound.
unsigned long long FewestCodedBits(const jpeg_decompress_struct& info) {
    if (info.arith_code) {
        return 0;
    }
    const unsigned long long bitsPerBlock = info.progressive_mode ? 1 : 2;
    unsigned long long blocks = 0;
    for (int ci = 0; ci < info.num_components; ++ci) {
        const jpeg_component_info& component = info.comp_info[ci];
        blocks +=
            static_cast<unsigned long long>(component.width_in_blocks) * component.height_in_blocks;
    }
    return blocks * bitsPerBlock;
}

// Compressed data grows in one malloc'ed block that the compressor's owner frees, also when
// compression fails half-way (libjpeg's own memory destination loses track of it then).
struct MemoryDestination {
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    size_t capacity;
};

MemoryDestination* Destination(j_compress_ptr cinfo) {
    return reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

void StartDestination(j_compress_ptr cinfo) {
    MemoryDestination* dest = Destination(cinfo);
    dest->buffer = static_cast<JOCTET*>(std::malloc(dest->capacity));
    if (dest->buffer == nullptr) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean GrowDestination(j_compress_ptr cinfo) {
    MemoryDestination* dest = Destination(cinfo);
    const size_t capacity = dest->capacity * 2;
    auto* grown = static_cast<JOCTET*>(std::realloc(dest->buffer, capacity));
    if (grown == nullptr) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->pub.next_output_byte = grown + dest->capacity;
    dest->pub.free_in_buffer = capacity - dest->capacity;
    dest->buffer = grown;
    dest->capacity = capacity;
    return TRUE;
}

void EndDestination(j_compress_ptr) {}

// ---- Guarded calls: plain C data only, false when libjpeg failed. ----

bool GuardedCreateDecompress(jpeg_decompress_struct* info, ErrorManager* errors,
                             const unsigned char* data, unsigned long size) {
    if (setjmp(errors->jump)) {
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, size);
    return true;
}

bool GuardedReadHeader(jpeg_decompress_struct* info, ErrorManager* errors) {
    if (setjmp(errors->jump)) {
        return false;
    }
    jpeg_read_header(info, TRUE);
    return true;
}

bool GuardedStartDecompress(jpeg_decompress_struct* info, ErrorManager* errors) {
    if (setjmp(errors->jump)) {
        return false;
    }
    jpeg_start_decompress(info);
    return true;
}

bool GuardedReadRows(jpeg_decompress_struct* info, ErrorManager* errors, JSAMPARRAY rows) {
    if (setjmp(errors->jump)) {
        return false;
    }
    while (info->output_scanline < info->output_height) {
        jpeg_read_scanlines(info, rows + info->output_scanline,
                            info->output_height - info->output_scanline);
    }
    jpeg_finish_decompress(info);
    return true;
}

bool GuardedCreateCompress(jpeg_compress_struct* info, ErrorManager* errors) {
    if (setjmp(errors->jump)) {
        return false;
    }
    jpeg_create_compress(info);
    return true;
}

bool GuardedCompress(jpeg_compress_struct* info, ErrorManager* errors, JSAMPARRAY rows,
                     JDIMENSION width, JDIMENSION height, int quality) {
    if (setjmp(errors->jump)) {
        return false;
    }
    info->image_width = width;
    info->image_height = height;
    info->input_components = 4;
    info->in_color_space = kRgb32In;
    jpeg_set_defaults(info); // JFIF, YCbCr 4:2:0, standard Huffman tables
    info->dct_method = JDCT_FLOAT;
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        jpeg_write_scanlines(info, rows + info->next_scanline,
                             info->image_height - info->next_scanline);
    }
    jpeg_finish_compress(info);
    return true;
}

// ---- Owners of the libjpeg objects. ----

class Decompressor {
public:
    explicit Decompressor(const QByteArray& file) {
        InitErrors(errors_);
        info_.err = &errors_.pub;
        if (!GuardedCreateDecompress(&info_, &errors_,
                                     reinterpret_cast<const unsigned char*>(file.constData()),
                                     static_cast<unsigned long>(file.size()))) {
            jpeg_destroy_decompress(&info_); // a throwing constructor gets no destructor
            Refuse(errors_);
        }
        progress_.pub.progress_monitor = WatchScans;
        info_.progress = &progress_.pub;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Reads the header up to the first scan; refuses a picture too large or larger than the
    // rest of the data can possibly fill.
    void ReadHeader() {
        if (!GuardedReadHeader(&info_, &errors_)) {
            Refuse(errors_);
        }
        CheckPictureSize("JPEG image", info_.image_width, info_.image_height);
        if (FewestCodedBits(info_) / 8 > info_.src->bytes_in_buffer) {
            RefuseShortData();
        }
        RecordScan(&info_);
    }
    // Prepares the output; a multi-scan file is read whole here, and refused when a scan ends
    // early or a component has no data.
    void Start() {
        if (!GuardedStartDecompress(&info_, &errors_)) {
            Refuse(errors_);
        }
        const unsigned allComponents = (1u << info_.num_components) - 1;
        if (progress_.componentsWithDc != allComponents) {
            RefuseShortData();
        }
    }
    // Decodes the rows into rows[0 .. output_height); stops at the first row libjpeg would
    // have to make up.
    void ReadRows(JSAMPARRAY rows) {
        if (!GuardedReadRows(&info_, &errors_, rows)) {
            Refuse(errors_);
        }
    }
    jpeg_decompress_struct& info() { return info_; }

private:
    ErrorManager errors_{};
    jpeg_decompress_struct info_{}; // zeroed, so destroying it is safe even if creation failed
    ScanProgress progress_{};
};

class Compressor {
public:
    explicit Compressor(size_t initialCapacity) {
        InitErrors(errors_);
        info_.err = &errors_.pub;
        if (!GuardedCreateCompress(&info_, &errors_)) {
            jpeg_destroy_compress(&info_); // a throwing constructor gets no destructor
            Refuse(errors_);
        }
        destination_.capacity = initialCapacity;
        destination_.pub.init_destination = StartDestination;
        destination_.pub.empty_output_buffer = GrowDestination;
        destination_.pub.term_destination = EndDestination;
        info_.dest = &destination_.pub;
    }
    ~Compressor() {
        jpeg_destroy_compress(&info_);
        std::free(destination_.buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    QByteArray Compress(JSAMPARRAY rows, int width, int height, int quality) {
        if (!GuardedCompress(&info_, &errors_, rows, JDIMENSION(width), JDIMENSION(height),
                             quality)) {
            Refuse(errors_);
        }
        const size_t size = destination_.capacity - destination_.pub.free_in_buffer;
        return QByteArray(reinterpret_cast<const char*>(destination_.buffer), qsizetype(size));
    }

private:
    ErrorManager errors_{};
    jpeg_compress_struct info_{};
    MemoryDestination destination_{};
};

} // namespace

JpegHeader ReadJpegHeader(const QByteArray& file) {
    Decompressor decompressor(file);
    decompressor.ReadHeader();
    const jpeg_decompress_struct& info = decompressor.info();
    JpegHeader header;
    header.width = static_cast<int>(info.image_width);
    header.height = static_cast<int>(info.image_height);
    header.grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
    header.progressive = info.progressive_mode != FALSE;
    return header;
}

QImage DecodeJpeg(const QByteArray& file) {
    Decompressor decompressor(file);
    decompressor.ReadHeader();
    jpeg_decompress_struct& info = decompressor.info();
    info.out_color_space = kRgb32Out;
    decompressor.Start(); // before the picture is allocated: multi-scan data is checked here
    QImage image = AllocatePicture("JPEG image", static_cast<int>(info.output_width),
                                   static_cast<int>(info.output_height), QImage::Format_RGB32);
    std::vector<JSAMPROW> rows(static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        rows[static_cast<size_t>(y)] = image.scanLine(y);
    }
    decompressor.ReadRows(rows.data());
    return image;
}

QByteArray EncodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) {
        return {}; // nothing to compress: an empty picture makes an empty file
    }
    const QImage source = image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    std::vector<JSAMPROW> rows(static_cast<size_t>(source.height()));
    for (int y = 0; y < source.height(); ++y) {
        // libjpeg only reads the rows; constScanLine keeps a shared image from detaching.
        rows[static_cast<size_t>(y)] = const_cast<uchar*>(source.constScanLine(y));
    }
    // About 2 bits per pixel covers ordinary photographs at high quality in one block.
    const size_t initialCapacity = size_t(source.width()) * size_t(source.height()) / 4 + 4096;
    Compressor compressor(initialCapacity);
    return compressor.Compress(rows.data(), source.width(), source.height(), quality);
}

} // namespace ov
