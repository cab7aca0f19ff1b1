// The upload's body and header block byte for byte, its address, and the room taken from the
// destination list.

#include "publishing/CommunityUpload.h"

#include "publishing/CommunityState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ov::CommunityUploadBody;

struct BodyCase {
    const char* name;
    std::string path;    // UTF-8
    std::string picture; // raw bytes
    std::string expected;
};

class CommunityBodyTable : public testing::TestWithParam<BodyCase> {};

TEST_P(CommunityBodyTable, BodyIsBuiltByteForByte) {
    const BodyCase& c = GetParam();
    const QByteArray picture(c.picture.data(), static_cast<qsizetype>(c.picture.size()));
    const QByteArray body = CommunityUploadBody(QString::fromStdString(c.path), picture);
    EXPECT_EQ(body.toStdString(), c.expected);
}

const std::string kFirstPart = "--BOUNDARY\r\n"
                               "Content-type: application/x-www-form-urlencoded\r\n";
const std::string kSecondPart = "--BOUNDARY\r\n"
                                "Content-type: application/upload; filename=";
// A picture holding the body's own separators, a lone CR, a lone LF and a NUL byte.
const std::string kAwkwardPicture = std::string("\xff\xd8\r\n--BOUNDARY\r\n\r\n--BOUNDARY--\r\0\n"
                                                "\xff\xd9",
                                                35);

INSTANTIATE_TEST_SUITE_P(
    Cases, CommunityBodyTable,
    testing::Values(
        BodyCase{"Plain", "/srv/cam/webroot/dedazazerimage1.jpg", "JPEG",
                 kFirstPart + "Content-length: 42\r\n\r\n" +
                     "FILE1=/srv/cam/webroot/dedazazerimage1.jpg\r\n" + kSecondPart +
                     "/srv/cam/webroot/dedazazerimage1.jpg\r\n" + "Content-length: 4\r\n\r\n" +
                     "JPEG\r\n--BOUNDARY--"},
        // Forty characters of path: six of "FILE1=" make 46.
        BodyCase{"FortyCharacterPath", "/home/someon/webroot/dedazazerimage1.jpg", "x",
                 kFirstPart + "Content-length: 46\r\n\r\n" +
                     "FILE1=/home/someon/webroot/dedazazerimage1.jpg\r\n" + kSecondPart +
                     "/home/someon/webroot/dedazazerimage1.jpg\r\n" +
                     "Content-length: 1\r\n\r\nx\r\n--BOUNDARY--"},
        // An empty picture: length 0 and its line reduced to CR LF.
        BodyCase{"EmptyPicture", "/p.jpg", "",
                 kFirstPart + "Content-length: 12\r\n\r\nFILE1=/p.jpg\r\n" + kSecondPart +
                     "/p.jpg\r\nContent-length: 0\r\n\r\n\r\n--BOUNDARY--"},
        // The picture goes in untouched, separators and all.
        BodyCase{"PictureWithSeparators", "/p.jpg", kAwkwardPicture,
                 kFirstPart + "Content-length: 12\r\n\r\nFILE1=/p.jpg\r\n" + kSecondPart +
                     "/p.jpg\r\nContent-length: 35\r\n\r\n" + kAwkwardPicture + "\r\n--BOUNDARY--"},
        // A path with non-ASCII letters is sent as UTF-8, its length counted in bytes.
        BodyCase{"Utf8Path", "/home/jos\xc3\xa9/cam.jpg", "y",
                 kFirstPart + "Content-length: 25\r\n\r\n" + "FILE1=/home/jos\xc3\xa9/cam.jpg\r\n" +
                     kSecondPart + "/home/jos\xc3\xa9/cam.jpg\r\n" +
                     "Content-length: 1\r\n\r\ny\r\n--BOUNDARY--"}),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

TEST(CommunityUploadHeaders, TwoLinesWithTheBodyLength) {
    EXPECT_EQ(ov::CommunityUploadHeaders(0),
              QStringLiteral("Content-type: multipart/mixed; boundary=BOUNDARY\r\n"
                             "Content-length: 0"));
    EXPECT_EQ(ov::CommunityUploadHeaders(1234567),
              QStringLiteral("Content-type: multipart/mixed; boundary=BOUNDARY\r\n"
                             "Content-length: 1234567"));
}

TEST(CommunityUploadUrl, FolderAndRoomGoInAsTheyAre) {
    EXPECT_EQ(ov::CommunityUploadUrl(QStringLiteral("cam.example"), QStringLiteral("alice"), 1),
              QStringLiteral("http://cam.example/WebCamUpload.asp?VF=alice&WCR=1"));
    EXPECT_EQ(ov::CommunityUploadUrl(QStringLiteral("127.0.0.1:8080"), QStringLiteral("a b&c"), 0),
              QStringLiteral("http://127.0.0.1:8080/WebCamUpload.asp?VF=a b&c&WCR=0"));
    // No destination ever chosen: the parameter is left empty.
    EXPECT_EQ(ov::CommunityUploadUrl(QStringLiteral("cam.example"), QStringLiteral("alice"),
                                     std::nullopt),
              QStringLiteral("http://cam.example/WebCamUpload.asp?VF=alice&WCR="));
}

TEST(RoomForDestination, FollowsTheListPositionAndKeepsItWhenNoneIsChosen) {
    struct Step {
        int position;
        std::optional<int> room;
    };
    // Each step starts from the room the previous one left; positions other than the two
    // destinations (nothing chosen, or a third entry) keep it.
    const Step steps[] = {
        {-1, std::nullopt}, {2, std::nullopt}, {1, 1}, {0, 0}, {-1, 0}, {1, 1}, {-1, 1}, {2, 1}};
    std::optional<int> room;
    for (const Step& step : steps) {
        room = ov::RoomForDestination(step.position, room);
        EXPECT_EQ(room, step.room) << "position " << step.position;
    }
}

} // namespace
