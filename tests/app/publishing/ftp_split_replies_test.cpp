// The FTP push against a scripted server that splits its replies across reads and sends
// several replies in one read: every split gives the same dialogue and a whole picture.

#include "publishing/FtpPush.h"

#include "FtpServers.h"
#include "ScriptedFtpServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using Pieces = ovtest::ScriptedFtpServer::Pieces;

struct Split {
    const char* name;
    Pieces atConnect;
    QMap<QByteArray, Pieces> onCommand;
    bool completes;
    const char* failure; // how the label starts when the upload fails
};

// A reply sent one byte at a time.
Pieces Bytes(const QByteArray& reply) {
    Pieces pieces;
    for (const char c : reply)
        pieces << QByteArray(1, c);
    return pieces;
}

Pieces LongGreeting(int lines) {
    QByteArray text;
    for (int line = 1; line < lines; ++line)
        text += "220-line\r\n";
    return {text + "220 ready\r\n"};
}

class FtpSplitReplies : public testing::TestWithParam<Split> {};

TEST_P(FtpSplitReplies, UploadGoesAsTheRepliesSay) {
    const Split& split = GetParam();
    ovtest::ScriptedFtpServer server(split.atConnect, split.onCommand);
    QTemporaryDir folder;
    const QString picturePath = folder.filePath("Cam1.jpg");
    QFile file(picturePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray picture(7000, 'p');
    file.write(picture);
    file.close();

    ov::FtpTarget target{"127.0.0.1", server.Port(), "cam", "pw", "porch"};
    ov::FtpPush push([&] { return target; }, [&] { return picturePath; }, 5s);
    std::optional<bool> result;
    QString label;
    QObject::connect(&push, &ov::FtpPush::Finished, [&](bool complete) { result = complete; });
    QObject::connect(&push, &ov::FtpPush::StatusText, [&](const QString& text) { label = text; });
    push.StartUpload();
    ASSERT_TRUE(ovtest::WaitUntil([&] { return result.has_value(); }));

    EXPECT_EQ(*result, split.completes) << label.toStdString();
    EXPECT_FALSE(push.Busy());
    if (!split.completes) {
        EXPECT_TRUE(label.startsWith(split.failure)) << label.toStdString();
        return;
    }
    EXPECT_EQ(server.stored, picture);
    // Each reply released one command, in order.
    ASSERT_EQ(server.commands.size(), 5) << server.commands.join('|').toStdString();
    EXPECT_EQ(server.commands[0], "USER cam");
    EXPECT_EQ(server.commands[1], "PASS pw");
    EXPECT_EQ(server.commands[2], "TYPE I");
    EXPECT_EQ(server.commands[4], "STOR porch.jpg");
}

INSTANTIATE_TEST_SUITE_P(
    Splits, FtpSplitReplies,
    testing::Values(
        Split{"greeting_cut_inside_lines", {"220-Wel", "come\r\n220-second\r\n22", "0 ready\r\n"}, {}, true, ""},
        Split{"greeting_byte_by_byte", Bytes("220-Welcome\r\n220 ready\r\n"), {}, true, ""},
        // The greeting's last line and the answer to USER in one read: USER, then PASS.
        Split{"greeting_end_with_next_reply",
              {"220-Welcome\r\n", "220 ready\r\n331 password please\r\n"},
              {{"USER", {}}}, true, ""},
        Split{"whole_login_in_one_read",
              {"220 hi\r\n331 password please\r\n230 in\r\n200 binary\r\n"},
              {{"USER", {}}, {"PASS", {}}, {"TYPE", {}}}, true, ""},
        Split{"login_block_byte_by_byte",
              {"220 hi\r\n"},
              {{"PASS", Bytes("230-Welcome\r\n230-quota 1 MB\r\n230 logged in\r\n")}}, true, ""},
        Split{"refusal_in_pieces",
              {"220 hi\r\n"},
              {{"PASS", {"530-Login", " incorrect\r\n530 ", "bye\r\n"}}},
              false,
              "FTP upload failed: 530-Login incorrect"},
        Split{"reply_of_too_many_lines",
              LongGreeting(ov::FtpReplyReader::kMaxLines + 1),
              {},
              false,
              "FTP upload failed: the server's reply is too long"}),
    [](const testing::TestParamInfo<Split>& info) { return std::string(info.param.name); });

} // namespace
