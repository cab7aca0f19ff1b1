// The transfer object against a real HTTP site on 127.0.0.1: what goes on the wire, which
// requests it refuses, how the answer is read back, and the error states.

#include "net/HttpTransfer.h"

#include "EventLoop.h"
#include "HttpSiteProcess.h"

#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

using ov::HttpTransfer;
using ov::TransferError;
using ovtest::WaitUntil;

// Each test gets a fresh temporary folder, a site process serving from it, and a transfer whose
// Ended signal appends to states_; siteDir_ is declared before site_ because site_ is built from
// its path.
class HttpTransferTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(siteDir_.isValid());
        // A return of 0 from Start() counts as failure.
        ASSERT_NE(site_.Start(), 0);
        QObject::connect(&transfer_, &HttpTransfer::Ended,
                         [this](TransferError error) { states_ << error; });
    }

    QString Url(const QString& folder) const {
        return QStringLiteral("http://") + site_.Host() + QStringLiteral("/page.asp?VF=") + folder;
    }

    // Waits for the end of the transfer and returns how it ended, nothing when it did not end.
    std::optional<TransferError> NextState() {
        // Counting from the size before the wait keeps an Ended from an earlier transfer from
        // being taken for this one.
        const qsizetype before = states_.size();
        if (!WaitUntil([&] { return states_.size() > before; }))
            return std::nullopt;
        return states_.last();
    }

    QTemporaryDir siteDir_;
    ovtest::HttpSiteProcess site_{siteDir_.path()};
    QList<TransferError> states_;
    HttpTransfer transfer_;
};

// Each spelling must reach the site as the uppercase method, so "Post" goes on the wire as POST.
TEST_F(HttpTransferTest, OperationIsMatchedInAnyLetterCase) {
    const struct {
        const char* operation;
        const char* method;
    } cases[] = {
        {"POST", "POST"}, {"Post", "POST"}, {"post", "POST"}, {"GET", "GET"}, {"get", "GET"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(transfer_.Execute(Url(QStringLiteral("plain")), QString::fromLatin1(c.operation),
                                   "a=1", QStringLiteral("Content-type: text/plain")))
            << c.operation;
        EXPECT_TRUE(transfer_.StillExecuting());
        EXPECT_EQ(NextState(), TransferError::None) << c.operation;
        EXPECT_FALSE(transfer_.StillExecuting());
        ASSERT_FALSE(site_.Requests().isEmpty());
        EXPECT_EQ(site_.Requests().last().method, QString::fromLatin1(c.method)) << c.operation;
    }
    // The last case is "get" and the first "POST": the same "a=1" travels only with the POST.
    EXPECT_EQ(site_.Requests().last().body, QByteArray()) << "a GET carries no body";
    EXPECT_EQ(site_.Requests().first().body, QByteArray("a=1"));
}

// Each case must return false and leave StillExecuting false: unknown or empty operations, schemes
// other than http, no scheme, an empty host and an empty address.
TEST_F(HttpTransferTest, RefusesOtherOperationsAndAddresses) {
    const struct {
        const char* url;
        const char* operation;
    } cases[] = {{"http://HOST/p", "PUT"},    {"http://HOST/p", ""},
                 {"http://HOST/p", "POSTED"}, {"ftp://HOST/p", "POST"},
                 {"file:///tmp/p", "POST"},   {"HOST/p", "POST"},
                 {"http:///p", "POST"},       {"", "GET"}};
    for (const auto& c : cases) {
        const QString url =
            QString::fromLatin1(c.url).replace(QStringLiteral("HOST"), site_.Host());
        EXPECT_FALSE(transfer_.Execute(url, QString::fromLatin1(c.operation), "x", {}))
            << c.url << " " << c.operation;
        EXPECT_FALSE(transfer_.StillExecuting());
    }
    // Nothing was started, so the next request is the first the site sees.
    ASSERT_TRUE(transfer_.Execute(Url(QStringLiteral("plain")), QStringLiteral("GET"), {}, {}));
    EXPECT_EQ(NextState(), TransferError::None);
    // One request at the site shows that no refused call reached it, and a single None in states_
    // shows that none of them emitted Ended.
    EXPECT_EQ(site_.Requests().size(), 1);
    EXPECT_TRUE(states_ == QList<TransferError>{TransferError::None});
}

// Values arrive trimmed at both ends (X-Spaced keeps its inner double blanks), and Content-length
// arrives as given. A line whose value holds a bare line feed is left out whole, so neither
// X-Smuggle nor the X-Evil hidden behind it reach the site.
TEST_F(HttpTransferTest, HeaderLinesAreSentAsGivenAndBrokenLinesAreLeftOut) {
    const QString headers = QStringLiteral("Content-type: text/x-test; a=b\r\n"
                                           "X-Spaced:   inner  value  \r\n"
                                           "X-Smuggle: a\nX-Evil: injected\r\n"
                                           "NoColonHere\r\n"
                                           ": no name\r\n"
                                           "Content-length: 5");
    ASSERT_TRUE(
        transfer_.Execute(Url(QStringLiteral("plain")), QStringLiteral("Post"), "12345", headers));
    ASSERT_EQ(NextState(), TransferError::None);
    const ovtest::SiteRequest& request = site_.Requests().last();
    EXPECT_EQ(request.Header(QStringLiteral("Content-Type")),
              QStringList{QStringLiteral("text/x-test; a=b")});
    EXPECT_EQ(request.Header(QStringLiteral("Content-Length")), QStringList{QStringLiteral("5")});
    EXPECT_EQ(request.Header(QStringLiteral("X-Spaced")),
              QStringList{QStringLiteral("inner  value")});
    EXPECT_TRUE(request.Header(QStringLiteral("X-Smuggle")).isEmpty());
    EXPECT_TRUE(request.Header(QStringLiteral("X-Evil")).isEmpty());
    EXPECT_EQ(request.body, QByteArray("12345"));
}

TEST_F(HttpTransferTest, AnswerIsReadInPiecesUntilEmpty) {
    ASSERT_TRUE(transfer_.Execute(Url(QStringLiteral("plain")), QStringLiteral("GET"), {}, {}));
    // GetChunk yields nothing while the transfer is still running.
    EXPECT_TRUE(transfer_.GetChunk(1024).isEmpty()) << "nothing to read while busy";
    ASSERT_EQ(NextState(), TransferError::None);
    QString page;
    // Once ended, each call returns at most the requested count, and an empty string once the
    // answer is used up, which ends the loop.
    for (QString piece = transfer_.GetChunk(1000); !piece.isEmpty(); piece = transfer_.GetChunk(1000)) {
        EXPECT_LE(piece.size(), 1000);
        page += piece;
    }
    // The site answers "0 1 2 ... 9 0 1 ..." over 3000 characters.
    ASSERT_EQ(page.size(), 3000);
    EXPECT_TRUE(page.startsWith(QStringLiteral("0 1 2 3 4 5 6 7 8 9 0 1 ")));
    EXPECT_TRUE(transfer_.GetChunk(1000).isEmpty());
    // A request for zero characters returns empty as well.
    EXPECT_TRUE(transfer_.GetChunk(0).isEmpty());
}

// An error status from the site ends the transfer with ErrorStatus instead of None.
TEST_F(HttpTransferTest, ErrorStatusIsAnError) {
    ASSERT_TRUE(transfer_.Execute(Url(QStringLiteral("fail")), QStringLiteral("POST"), "x",
                               QStringLiteral("Content-type: text/plain")));
    EXPECT_EQ(NextState(), TransferError::ErrorStatus);
    EXPECT_FALSE(transfer_.StillExecuting());
}

// The hold-1 folder keeps the site from answering until Release, so the second Execute comes while
// the transfer is busy; the targets list at the end shows it never reached the site.
TEST_F(HttpTransferTest, SecondExecuteWhileBusyIsRefused) {
    ASSERT_TRUE(transfer_.Execute(Url(QStringLiteral("hold-1")), QStringLiteral("GET"), {}, {}));
    ASSERT_TRUE(WaitUntil([&] { return site_.Requests().size() == 1; }));
    EXPECT_FALSE(transfer_.Execute(Url(QStringLiteral("second")), QStringLiteral("GET"), {}, {}));
    ASSERT_TRUE(site_.Release(QStringLiteral("hold-1")));
    EXPECT_EQ(NextState(), TransferError::None);
    // The refused call left the held answer readable.
    EXPECT_EQ(transfer_.GetChunk(100), QStringLiteral("held answer"));

    ASSERT_TRUE(transfer_.Execute(Url(QStringLiteral("after")), QStringLiteral("GET"), {}, {}));
    EXPECT_EQ(NextState(), TransferError::None);
    EXPECT_EQ(site_.Targets(), QStringList({QStringLiteral("/page.asp?VF=hold-1"),
                                            QStringLiteral("/page.asp?VF=after")}));
}

// Cancel stops the transfer at once without emitting Ended, so states_ ends up holding only the
// None of the later request.
TEST_F(HttpTransferTest, CancelEndsTheTransferWithoutAStateChange) {
    ASSERT_TRUE(transfer_.Execute(Url(QStringLiteral("hold-c")), QStringLiteral("GET"), {}, {}));
    ASSERT_TRUE(WaitUntil([&] { return site_.Requests().size() == 1; }));
    transfer_.Cancel();
    EXPECT_FALSE(transfer_.StillExecuting());
    // The site sees the connection go; released now, a repeated request would be answered.
    ASSERT_TRUE(WaitUntil([&] { return !site_.Closed().isEmpty(); }));
    ASSERT_TRUE(site_.Release(QStringLiteral("hold-c")));

    ASSERT_TRUE(transfer_.Execute(Url(QStringLiteral("after")), QStringLiteral("GET"), {}, {}));
    EXPECT_EQ(NextState(), TransferError::None);
    EXPECT_TRUE(states_ == QList<TransferError>{TransferError::None});
    // Only the cancelled request and the next one reached the site, so Cancel sent nothing again.
    EXPECT_EQ(site_.Targets(), QStringList({QStringLiteral("/page.asp?VF=hold-c"),
                                            QStringLiteral("/page.asp?VF=after")}));
}

} // namespace
