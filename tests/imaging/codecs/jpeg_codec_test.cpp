// JPEG encoding is checked through the file's markers and tables and by decoding it with
// djpeg; decoding is checked on files cjpeg wrote.

#include "codecs/Codecs.h"

#include "codec_test_support.h"
#include "core/OvErrors.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include <cstdio> // jerror.h's message numbers, to name the expected error codes
#include <jerror.h>

namespace ov {
namespace {

// The example tables of the JPEG standard (Annex K), in natural (row by row) order.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// The n-th coefficient a DQT segment lists is this natural-order position.
constexpr std::array<int, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A table as the file lists it (zig-zag order) for the effective quality 1..100.
std::array<int, 64> ExpectedTable(const std::array<int, 64>& base, int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<int, 64> table{};
    for (int i = 0; i < 64; ++i) {
        const int value = (base[kZigZag[i]] * scale + 50) / 100;
        table[i] = value < 1 ? 1 : value > 255 ? 255 : value;
    }
    return table;
}

struct Segment {
    int marker;
    QByteArray body;
};

// The segments from SOI up to and including the first SOS.
std::vector<Segment> HeaderSegments(const QByteArray& file) {
    std::vector<Segment> segments;
    if (file.size() < 2 || uchar(file[0]) != 0xFF || uchar(file[1]) != 0xD8) {
        ADD_FAILURE() << "no SOI";
        return segments;
    }
    segments.push_back({0xD8, {}});
    int p = 2;
    while (p + 4 <= file.size()) {
        if (uchar(file[p]) != 0xFF) {
            ADD_FAILURE() << "no marker at " << p;
            break;
        }
        const int marker = uchar(file[p + 1]);
        const int length = uchar(file[p + 2]) << 8 | uchar(file[p + 3]);
        segments.push_back({marker, file.mid(p + 4, length - 2)});
        p += 2 + length;
        if (marker == 0xDA) {
            break;
        }
    }
    return segments;
}

std::map<int, std::array<int, 64>> QuantTables(const std::vector<Segment>& segments) {
    std::map<int, std::array<int, 64>> tables;
    for (const Segment& s : segments) {
        if (s.marker != 0xDB) {
            continue;
        }
        for (int p = 0; p + 65 <= s.body.size(); p += 65) {
            EXPECT_EQ(uchar(s.body[p]) >> 4, 0) << "16-bit table";
            std::array<int, 64>& table = tables[uchar(s.body[p]) & 15];
            for (int i = 0; i < 64; ++i) {
                table[i] = uchar(s.body[p + 1 + i]);
            }
        }
    }
    return tables;
}

// Code counts per length of each Huffman table, keyed by class * 16 + id.
std::map<int, std::vector<int>> HuffmanCounts(const std::vector<Segment>& segments) {
    std::map<int, std::vector<int>> counts;
    for (const Segment& s : segments) {
        if (s.marker != 0xC4) {
            continue;
        }
        for (int p = 0; p + 17 <= s.body.size();) {
            std::vector<int>& c = counts[uchar(s.body[p])];
            int values = 0;
            for (int i = 0; i < 16; ++i) {
                c.push_back(uchar(s.body[p + 1 + i]));
                values += c.back();
            }
            p += 17 + values;
        }
    }
    return counts;
}

const Segment* Find(const std::vector<Segment>& segments, int marker) {
    for (const Segment& s : segments) {
        if (s.marker == marker) {
            return &s;
        }
    }
    return nullptr;
}

QRgb Quadrants(int x, int y) {
    if (y < 24) {
        return x < 32 ? qRgb(255, 0, 0) : qRgb(0, 255, 0);
    }
    return x < 32 ? qRgb(0, 0, 255) : qRgb(255, 255, 255);
}

QImage QuadrantImage() {
    return test::MakeImage(64, 48, Quadrants);
}

QByteArray Ppm(const QImage& image) {
    QByteArray ppm =
        QStringLiteral("P6\n%1 %2\n255\n").arg(image.width()).arg(image.height()).toLatin1();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            ppm.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    }
    return ppm;
}

// The pixel at x, y of a binary PPM/PGM written by djpeg.
QRgb PnmPixel(const QByteArray& pnm, int width, int height, int x, int y) {
    const bool grey = pnm.startsWith("P5");
    const QByteArray header =
        QStringLiteral("P%1\n%2 %3\n255\n").arg(grey ? 5 : 6).arg(width).arg(height).toLatin1();
    EXPECT_TRUE(pnm.startsWith(header));
    const int channels = grey ? 1 : 3;
    const auto* p = reinterpret_cast<const uchar*>(pnm.constData() + header.size() +
                                                   (y * width + x) * channels);
    return grey ? qRgb(p[0], p[0], p[0]) : qRgb(p[0], p[1], p[2]);
}

void ExpectNear(QRgb actual, QRgb expected, int tolerance = 10) {
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance);
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance);
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance);
}

// Centres of the four flat quadrants.
constexpr std::array<std::array<int, 2>, 4> kCentres = {{{16, 12}, {48, 12}, {16, 36}, {48, 36}}};

struct QualityCase {
    int given;
    int effective;
};

void PrintTo(const QualityCase& c, std::ostream* os) {
    *os << "quality " << c.given;
}

class JpegQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(JpegQuality, QuantisationTablesAreTheStandardOnesScaled) {
    const auto segments = HeaderSegments(EncodeJpeg(QuadrantImage(), GetParam().given));
    const auto tables = QuantTables(segments);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.at(0), ExpectedTable(kLuminance, GetParam().effective));
    EXPECT_EQ(tables.at(1), ExpectedTable(kChrominance, GetParam().effective));
}

INSTANTIATE_TEST_SUITE_P(Qualities, JpegQuality,
                         ::testing::Values(QualityCase{85, 85}, QualityCase{25, 25},
                                           QualityCase{50, 50}, QualityCase{1, 1},
                                           QualityCase{0, 1}, QualityCase{100, 100},
                                           QualityCase{200, 100}, QualityCase{255, 100}),
                         [](const auto& info) { return "q" + std::to_string(info.param.given); });

TEST(JpegEncode, WritesBaselineJfifWithHalvedChromaAndStandardHuffmanTables) {
    const QByteArray file = EncodeJpeg(QuadrantImage(), 85);
    const auto segments = HeaderSegments(file);
    ASSERT_GE(segments.size(), 2u);
    EXPECT_EQ(segments[1].marker, 0xE0);
    EXPECT_TRUE(segments[1].body.startsWith(QByteArray("JFIF\0", 5)));
    EXPECT_TRUE(file.endsWith("\xFF\xD9"));

    for (int sof : {0xC1, 0xC2, 0xC3, 0xC9, 0xCA}) {
        EXPECT_EQ(Find(segments, sof), nullptr) << "SOF marker " << std::hex << sof;
    }
    const Segment* sof0 = Find(segments, 0xC0);
    ASSERT_NE(sof0, nullptr);
    const QByteArray expectedFrame("\x08\x00\x30\x00\x40\x03"              // 8 bits, 48 x 64, 3
                                   "\x01\x22\x00\x02\x11\x01\x03\x11\x01", // Y 2x2 q0, Cb, Cr
                                   15);
    EXPECT_EQ(sof0->body.toHex(), expectedFrame.toHex());

    const auto counts = HuffmanCounts(segments);
    const std::map<int, std::vector<int>> standard = {
        {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}},
        {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
    };
    EXPECT_EQ(counts, standard);
}

TEST(JpegEncode, FlatColoursSurviveForAnotherDecoderAndOurs) {
    const QByteArray file = EncodeJpeg(QuadrantImage(), 85);
    const QByteArray ppm = test::RunTool("djpeg", {"-pnm"}, file);
    const QImage ours = DecodeJpeg(file);
    ASSERT_EQ(ours.size(), QSize(64, 48));
    for (const auto& [x, y] : kCentres) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        ExpectNear(PnmPixel(ppm, 64, 48, x, y), Quadrants(x, y));
        ExpectNear(ours.pixel(x, y), Quadrants(x, y));
    }
}

TEST(JpegEncode, ConvertsOtherPixelFormats) {
    const QImage source = QuadrantImage().convertToFormat(QImage::Format_RGB888);
    const QImage decoded = DecodeJpeg(EncodeJpeg(source, 90));
    for (const auto& [x, y] : kCentres) {
        ExpectNear(decoded.pixel(x, y), Quadrants(x, y));
    }
}

TEST(JpegEncode, EmptyPictureGivesNoData) {
    EXPECT_TRUE(EncodeJpeg(QImage(), 85).isEmpty());
}

TEST(JpegDecode, ReadsFilesOfAnotherEncoder) {
    struct Case {
        QStringList options;
        bool grayscale;
        bool progressive;
    };
    for (const Case& c : {Case{{}, false, false}, Case{{"-progressive"}, false, true},
                          Case{{"-grayscale"}, true, false}}) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QByteArray file =
            test::RunTool("cjpeg", c.options + QStringList{"-quality", "90"}, Ppm(QuadrantImage()));
        const JpegHeader header = ReadJpegHeader(file);
        EXPECT_EQ(header.width, 64);
        EXPECT_EQ(header.height, 48);
        EXPECT_EQ(header.grayscale, c.grayscale);
        EXPECT_EQ(header.progressive, c.progressive);

        const QImage image = DecodeJpeg(file);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        for (const auto& [x, y] : kCentres) {
            const QRgb expected = Quadrants(x, y);
            const int luma = int(0.299 * qRed(expected) + 0.587 * qGreen(expected) +
                                 0.114 * qBlue(expected) + 0.5);
            ExpectNear(image.pixel(x, y), c.grayscale ? qRgb(luma, luma, luma) : expected);
            EXPECT_EQ(qAlpha(image.pixel(x, y)), 255);
        }
    }
}

TEST(JpegDecode, AcceptsOneHundredScansAndRefusesMore) {
    const QByteArray hundred = test::Fixture("scans100.jpg");
    const JpegHeader header = ReadJpegHeader(hundred);
    EXPECT_TRUE(header.progressive);
    EXPECT_TRUE(header.grayscale);
    EXPECT_EQ(DecodeJpeg(hundred).size(), QSize(16, 16));

    const QByteArray more = test::Fixture("scans101.jpg");
    EXPECT_NO_THROW(ReadJpegHeader(more)); // scans are only counted while decoding
    try {
        DecodeJpeg(more);
        ADD_FAILURE() << "101 scans accepted";
    } catch (const EPictureFile& e) {
        EXPECT_STREQ(e.what(), "JPEG file has more than 100 scans");
    }
}

std::string MessageOf(const QByteArray& file, bool headerOnly) {
    try {
        if (headerOnly) {
            ReadJpegHeader(file);
        } else {
            DecodeJpeg(file);
        }
    } catch (const EPictureFile& e) {
        return e.what();
    }
    return "accepted";
}

TEST(JpegDecode, ErrorsCarryLibjpegsMessageNumber) {
    const QByteArray file = EncodeJpeg(QuadrantImage(), 85);
    const std::string noSoi = "JPEG error #" + std::to_string(JERR_NO_SOI);
    EXPECT_EQ(MessageOf("GIF89a and more", true), noSoi);
    EXPECT_EQ(MessageOf("GIF89a and more", false), noSoi);
    EXPECT_EQ(MessageOf({}, true), "JPEG error #" + std::to_string(JERR_INPUT_EMPTY));

    // Cut inside the entropy-coded data: the header is whole, the pixels are not.
    const qsizetype scan = file.indexOf("\xFF\xDA");
    const QByteArray cut = file.left((scan + file.size()) / 2);
    EXPECT_EQ(MessageOf(cut, true), "accepted");
    EXPECT_EQ(MessageOf(cut, false), "JPEG error #" + std::to_string(JWRN_JPEG_EOF));
}

// ---- Data that ends before the picture does ----

const QByteArray kEndMarker("\xFF\xD9", 2);

// The file up to (not including) its n-th start of scan (n from 1), then an end marker.
QByteArray FirstScans(const QByteArray& file, int scans) {
    qsizetype sos = -1;
    for (int i = 0; i <= scans; ++i) {
        sos = file.indexOf("\xFF\xDA", sos + 1);
    }
    EXPECT_GT(sos, 0) << "fewer scans";
    return file.left(sos) + kEndMarker;
}

// The file cut half-way through the coded data of its first scan, then an end marker.
QByteArray CutInFirstScan(const QByteArray& file) {
    const qsizetype scan = file.indexOf("\xFF\xDA");
    const qsizetype data = scan + 2 + (uchar(file[scan + 2]) << 8 | uchar(file[scan + 3]));
    qsizetype end = data;
    // The data ends at the first marker: 0xFF not followed by a stuffed 0 or a restart number.
    while ((end = file.indexOf('\xFF', end)) >= 0 &&
           (file[end + 1] == 0 || (uchar(file[end + 1]) & 0xF8) == 0xD0)) {
        end += 2;
    }
    EXPECT_GT(end, data + 4);
    return file.left((data + end) / 2) + kEndMarker;
}

QByteArray Cjpeg(const QStringList& options) {
    return test::RunTool("cjpeg", options + QStringList{"-quality", "90"}, Ppm(QuadrantImage()));
}

// Each colour component in a scan of its own: a sequential file of three scans.
QByteArray ThreeSequentialScans() {
    QTemporaryFile script;
    EXPECT_TRUE(script.open());
    script.write("0;\n1;\n2;\n");
    script.close();
    return Cjpeg({"-scans", script.fileName()});
}

// Restart markers after every row of blocks; the first one says it is the third.
QByteArray RestartMarkerOutOfOrder() {
    QByteArray file = Cjpeg({"-restart", "1"});
    const qsizetype restart = file.indexOf("\xFF\xD0", file.indexOf("\xFF\xDA"));
    EXPECT_GT(restart, 0);
    file[restart + 1] = '\xD2';
    return file;
}

struct EndingCase {
    const char* name;
    std::function<QByteArray()> make;
    int headerError; // the message number ReadJpegHeader refuses with, 0: it reads the header
    int decodeError; // the message number DecodeJpeg refuses with, 0: the picture decodes
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Refusal(int messageNumber) {
    return messageNumber == 0 ? "accepted" : "JPEG error #" + std::to_string(messageNumber);
}

class JpegEnding : public ::testing::TestWithParam<EndingCase> {};

// libjpeg fills what the data does not hold with grey and only warns; a tiny file could claim
// hundreds of megabytes that way. Such files are damaged; whole ones still decode.
TEST_P(JpegEnding, PixelsTheDataDoesNotHoldAreRefused) {
    const EndingCase& c = GetParam();
    const QByteArray file = c.make();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(MessageOf(file, true), Refusal(c.headerError));
    EXPECT_EQ(MessageOf(file, false), Refusal(c.decodeError));
    if (c.decodeError == 0) { // the pixels are libjpeg's, as its own decoder writes them
        const QImage image = DecodeJpeg(file);
        const QByteArray ppm = test::RunTool("djpeg", {"-ppm"}, file);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(image.pixel(x, y), PnmPixel(ppm, 64, 48, x, y)) << x << ", " << y;
            }
        }
    }
}

const EndingCase kEndings[] = {
    // A whole small file whose frame header claims 10000 x 10000: its data could not hold
    // a fraction of the blocks, which is known from the header.
    {"Bomb", [] { return test::JpegWithSize(EncodeJpeg(QuadrantImage(), 85), 10000, 10000); },
     JWRN_JPEG_EOF, JWRN_JPEG_EOF},
    // Enough bytes to hold the blocks, but they lie after the end marker: the first row the
    // data does not reach stops the decoding.
    {"BombPaddedAfterItsEnd",
     [] {
         return test::JpegWithSize(EncodeJpeg(QuadrantImage(), 85), 2000, 2000) +
                QByteArray(40000, '\0');
     },
     0, JWRN_HIT_MARKER},
    {"CutInScanThenEndMarker", [] { return CutInFirstScan(EncodeJpeg(QuadrantImage(), 85)); }, 0,
     JWRN_HIT_MARKER},
    {"ProgressiveCutInFirstScan", [] { return CutInFirstScan(Cjpeg({"-progressive"})); }, 0,
     JWRN_HIT_MARKER},
    {"ProgressiveWithItsFirstScanOnly", [] { return FirstScans(Cjpeg({"-progressive"}), 1); }, 0,
     0},
    {"SequentialScans", ThreeSequentialScans, 0, 0},
    {"SequentialScanMissing", [] { return FirstScans(ThreeSequentialScans(), 2); }, 0,
     JWRN_JPEG_EOF},
    {"RestartMarkers",
     [] {
         return Cjpeg({"-restart", "1"});
     },
     0, 0},
    {"RestartMarkerOutOfOrder", RestartMarkerOutOfOrder, 0, JWRN_MUST_RESYNC},
};

INSTANTIATE_TEST_SUITE_P(Files, JpegEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ov
