// Replies as FTP servers send them: cut into whole replies however the bytes are split, and
// the limits that keep a faulty server from growing the buffer without end.

#include "publishing/FtpDialogue.h"

#include <gtest/gtest.h>

namespace {

using ov::FtpReplyReader;

struct Text {
    const char* name;
    QByteArray bytes;
    QList<QByteArray> replies;
};

// The replies the reader gives for `bytes` cut at the given positions.
QList<QByteArray> Read(const QByteArray& bytes, const QList<qsizetype>& cuts) {
    FtpReplyReader reader;
    QList<QByteArray> replies;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        replies += reader.Take(bytes.mid(from, cut - from));
        from = cut;
    }
    replies += reader.Take(bytes.mid(from));
    EXPECT_FALSE(reader.Failed());
    return replies;
}

class FtpReplySplits : public testing::TestWithParam<Text> {};

TEST_P(FtpReplySplits, EverySplitGivesTheSameReplies) {
    const Text& t = GetParam();
    EXPECT_EQ(Read(t.bytes, {}), t.replies) << "in one piece";
    for (qsizetype cut = 1; cut < t.bytes.size(); ++cut)
        EXPECT_EQ(Read(t.bytes, {cut}), t.replies) << "cut at " << cut;
    for (qsizetype first = 1; first < t.bytes.size(); ++first)
        for (qsizetype second = first + 1; second < t.bytes.size(); second += 3)
            EXPECT_EQ(Read(t.bytes, {first, second}), t.replies)
                << "cut at " << first << " and " << second;
    QList<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < t.bytes.size(); ++cut)
        everyByte << cut;
    EXPECT_EQ(Read(t.bytes, everyByte), t.replies) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FtpReplySplits,
    testing::Values(
        Text{"one", "220 ready\r\n", {"220 ready\r\n"}},
        Text{"two_in_one_read",
             "220 ready\r\n331 password please\r\n",
             {"220 ready\r\n", "331 password please\r\n"}},
        Text{"block_then_reply",
             "220-Welcome\r\n220-to the server\r\n220 ready\r\n331 password please\r\n",
             {"220-Welcome\r\n220-to the server\r\n220 ready\r\n", "331 password please\r\n"}},
        // Inner lines may start with anything, another code and a blank included; only the
        // block's own code and a blank end it.
        Text{"inner_lines",
             "230-Hello\r\n 230 indented\r\n331 other code\r\n230-more\r\n230 done\r\n",
             {"230-Hello\r\n 230 indented\r\n331 other code\r\n230-more\r\n230 done\r\n"}},
        Text{"bare_code_ends_block", "220-a\r\n220\r\n200 ok\r\n", {"220-a\r\n220\r\n", "200 ok\r\n"}},
        Text{"bare_line_feeds", "220-a\n220 b\n200 ok\n", {"220-a\n220 b\n", "200 ok\n"}},
        Text{"no_code", "hello\r\n220 ready\r\n", {"hello\r\n", "220 ready\r\n"}}),
    [](const testing::TestParamInfo<Text>& info) { return std::string(info.param.name); });

TEST(FtpReplyReader, UnfinishedReplyWaits) {
    FtpReplyReader reader;
    EXPECT_TRUE(reader.Take("220-Welcome\r\n220 rea").isEmpty());
    EXPECT_EQ(reader.Take("dy\r\n"), QList<QByteArray>{"220-Welcome\r\n220 ready\r\n"});
}

TEST(FtpReplyReader, LongLinesAndLongRepliesFail) {
    const QByteArray longest(FtpReplyReader::kMaxLineLength, 'x');
    {
        FtpReplyReader reader;
        EXPECT_EQ(reader.Take(longest + "\r\n").size(), 1);
        EXPECT_FALSE(reader.Failed());
        // Found before the line ends: the buffer does not grow on.
        EXPECT_TRUE(reader.Take(longest + "x").isEmpty());
        EXPECT_TRUE(reader.Failed());
        EXPECT_TRUE(reader.Take("\r\n220 ok\r\n").isEmpty());
        reader.Clear();
        EXPECT_EQ(reader.Take("220 ok\r\n").size(), 1);
    }
    for (const int lines : {FtpReplyReader::kMaxLines, FtpReplyReader::kMaxLines + 1}) {
        FtpReplyReader reader;
        QByteArray reply;
        for (int line = 1; line < lines; ++line)
            reply += "220-line\r\n";
        reply += "220 end\r\n";
        EXPECT_EQ(reader.Take(reply).size(), lines <= FtpReplyReader::kMaxLines ? 1 : 0) << lines;
        EXPECT_EQ(reader.Failed(), lines > FtpReplyReader::kMaxLines) << lines;
    }
}

} // namespace
