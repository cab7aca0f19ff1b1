// The upload body as the program builds it is taken; every body that differs from it in form is
// refused, and for the right reason.
#include "UploadParser.h"

#include "publishing/CommunityUpload.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ovsite::ParseUpload;
using ovsite::Upload;
using ovsite::UploadFault;

// The boundary named here has to match the one in the bodies that CommunityUploadBody builds,
// since the "another boundary" case expects a different token to be refused as Malformed.
const QByteArray kType = QByteArrayLiteral("multipart/mixed; boundary=BOUNDARY");
const QString kPath = QStringLiteral("/home/ann/.local/share/ov-webcam/www/dedazazerimage1.jpg");

// Returns exactly size bytes: a four-byte JPEG start, size minus 6 filler bytes, and the two-byte
// JPEG end, so the default gives 4 + 594 + 2 = 600.
QByteArray Jpeg(qsizetype size = 600) {
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    bytes += QByteArray(size - 6, 'j');
    bytes += QByteArray("\xFF\xD9", 2);
    return bytes;
}

// Every body comes from the program's own builder, so any change to that format reaches these
// tests through here.
QByteArray Body(const QByteArray& picture = Jpeg()) {
    return ov::CommunityUploadBody(kPath, picture);
}

// A picture whose body is exactly bodySize bytes.
QByteArray JpegFilling(qsizetype bodySize) {
    // As a first guess, the picture gets whatever the target leaves after the body's fixed
    // overhead, measured with an empty picture.
    qsizetype size = bodySize - Body(QByteArray()).size();
    // The correction assumes that shrinking by the overshoot does not drop the length line below
    // its digit count again.
    size -= Body(Jpeg(size)).size() - bodySize; // the length line has more digits
    const QByteArray picture = Jpeg(size);
    // Catches a guess that missed the target, so a test built on it cannot pass by accident at the
    // wrong size.
    EXPECT_EQ(Body(picture).size(), bodySize);
    return picture;
}

// Only the first occurrence is replaced; the EXPECT reports a pattern that the body no longer
// contains.
QByteArray Replaced(QByteArray body, const QByteArray& from, const QByteArray& to) {
    const qsizetype at = body.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return body.replace(at, from.size(), to);
}

// A round trip: the picture bytes and the path both come back unchanged from the body built for
// them.
TEST(UploadParser, TakesTheProgramsBody) {
    const QByteArray picture = Jpeg();
    const auto parsed = ParseUpload(kType, Body(picture));
    ASSERT_TRUE(std::holds_alternative<Upload>(parsed));
    EXPECT_EQ(std::get<Upload>(parsed).picture, picture);
    EXPECT_EQ(std::get<Upload>(parsed).path, kPath);
}

// Together with the "one byte over" case below, this pins the size limit to exactly
// kMaxUploadBytes bytes of body.
TEST(UploadParser, TakesAPictureOfTheLargestSizeThatFits) {
    const auto parsed = ParseUpload(kType, Body(JpegFilling(ovsite::kMaxUploadBytes)));
    EXPECT_TRUE(std::holds_alternative<Upload>(parsed));
}

TEST(UploadParser, RefusesEveryOtherBody) {
    const QByteArray body = Body();
    const auto length = [](qsizetype n) { return "Content-length: " + QByteArray::number(n); };
    // This is 6 bytes plus the path's UTF-8 length, the length the body declares for its name
    // part; Replaced fails loudly if that line is not found.
    const qsizetype nameSize = 6 + kPath.toUtf8().size();
    const QByteArray nameLength = length(nameSize);
    const QByteArray pictureLength = length(Jpeg().size());
    struct Case {
        const char* what;
        QByteArray contentType;
        QByteArray body;
        UploadFault fault;
    };
    // Each case changes one thing in an otherwise valid body. The length cases move a declared
    // length by just one byte, so the parser must match lengths exactly rather than approximately.
    const Case cases[] = {
        {"empty", kType, {}, UploadFault::Malformed},
        {"no boundary in the type", "multipart/mixed", body, UploadFault::Malformed},
        {"another type", "application/x-www-form-urlencoded", body, UploadFault::Malformed},
        {"another boundary", "multipart/mixed; boundary=OTHER", body, UploadFault::Malformed},
        {"no opening boundary", kType, body.mid(12), UploadFault::Malformed},
        {"name part one byte longer", kType, Replaced(body, nameLength, length(nameSize + 1)),
         UploadFault::Malformed},
        {"name part one byte shorter", kType, Replaced(body, nameLength, length(nameSize - 1)),
         UploadFault::Malformed},
        {"picture one byte longer", kType, Replaced(body, pictureLength, length(Jpeg().size() + 1)),
         UploadFault::Malformed},
        {"picture one byte shorter", kType,
         Replaced(body, pictureLength, length(Jpeg().size() - 1)), UploadFault::Malformed},
        {"picture length not a number", kType, Replaced(body, pictureLength, "Content-length: 6OO"),
         UploadFault::Malformed},
        {"negative length", kType, Replaced(body, pictureLength, "Content-length: -600"),
         UploadFault::Malformed},
        {"huge length", kType, Replaced(body, pictureLength, "Content-length: 99999999999999999"),
         UploadFault::Malformed},
        {"no FILE1 field", kType, Replaced(body, "FILE1=", "FILE2="), UploadFault::Malformed},
        {"paths differ", kType, Replaced(body, "filename=/home/ann", "filename=/home/bob"),
         UploadFault::Malformed},
        {"wrong first type", kType,
         Replaced(body, "x-www-form-urlencoded", "x-www-form-urlencodex"), UploadFault::Malformed},
        {"no closing boundary", kType, body.chopped(12), UploadFault::Malformed},
        {"closing boundary cut short", kType, body.chopped(1), UploadFault::Malformed},
        {"bytes after the closing boundary", kType, body + "\r\n", UploadFault::Malformed},
        {"bare LF line ends", kType, QByteArray(body).replace("\r\n", "\n"),
         UploadFault::Malformed},
        {"not a JPEG", kType, Body(QByteArray(600, 'x')), UploadFault::NotJpeg},
        {"a PNG", kType, Body(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 0)),
         UploadFault::NotJpeg},
        {"a JPEG cut short", kType, Body(Jpeg().chopped(2)), UploadFault::NotJpeg},
        {"an empty picture", kType, Body(QByteArray()), UploadFault::NotJpeg},
        {"one byte over 2 MiB", kType, Body(JpegFilling(ovsite::kMaxUploadBytes + 1)),
         UploadFault::TooLarge},
    };
    // If a case parses, the ASSERT stops the loop there and names that case through its what text.
    for (const Case& c : cases) {
        const auto parsed = ParseUpload(c.contentType, c.body);
        ASSERT_TRUE(std::holds_alternative<UploadFault>(parsed)) << c.what;
        EXPECT_EQ(std::get<UploadFault>(parsed), c.fault) << c.what;
    }
}

} // namespace
