// Proving a password: session tokens, the budget of wrong passwords per address, the refusal of
// other sites' requests, and the gate that puts them together for one request.

#include "server/AccessGate.h"
#include "server/HttpRequest.h"
#include "server/PasswordBudget.h"
#include "server/RequestOrigin.h"
#include "server/SessionTokens.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kMinute_ms = 60 * 1000;
constexpr qint64 kStart_ms = 1'800'000'000'000;

TEST(SessionTokens, RandomHexGoodForADayAfterItsLastUse) {
    ov::SessionTokens tokens;
    QSet<QByteArray> seen;
    for (int i = 0; i < 100; ++i) {
        const QByteArray token = tokens.Issue(kStart_ms);
        EXPECT_TRUE(ov::SessionTokens::LooksLikeToken(token)) << token.data();
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 100);

    const QByteArray token = tokens.Issue(kStart_ms);
    const qint64 day = ov::SessionTokens::kLife_ms;
    EXPECT_TRUE(tokens.Renew(token, kStart_ms + day - 1)); // good for another day from here
    EXPECT_TRUE(tokens.Renew(token, kStart_ms + 2 * day - 2));
    EXPECT_FALSE(tokens.Renew(token, kStart_ms + 3 * day));
    EXPECT_FALSE(tokens.Renew(token, kStart_ms + 3 * day)); // and stays gone
    EXPECT_FALSE(tokens.Renew("0123456789abcdef0123456789abcdef", kStart_ms));

    const QByteArray other = tokens.Issue(kStart_ms);
    tokens.Clear();
    EXPECT_FALSE(tokens.Renew(other, kStart_ms));
}

TEST(SessionTokens, AtMostTheirLimitTheLeastRecentlyUsedGoFirst) {
    ov::SessionTokens tokens;
    const QByteArray busy = tokens.Issue(kStart_ms);
    for (qsizetype i = 1; i < 2 * ov::SessionTokens::kMaxTokens; ++i) {
        tokens.Issue(kStart_ms + i);
        if (i % 1000 == 0) {
            ASSERT_TRUE(tokens.Renew(busy, kStart_ms + i));
        }
    }
    EXPECT_LE(tokens.Count(), ov::SessionTokens::kMaxTokens);
    EXPECT_GT(tokens.Count(), ov::SessionTokens::kMaxTokens / 2);
    EXPECT_TRUE(tokens.Renew(busy, kStart_ms + 2 * ov::SessionTokens::kMaxTokens));
}

TEST(SessionTokens, TheFormOfAToken) {
    const std::pair<const char*, bool> cases[] = {
        {"0123456789abcdef0123456789abcdef", true},  {"0123456789ABCDEF0123456789ABCDEF", false},
        {"0123456789abcdef0123456789abcde", false},  {"0123456789abcdef0123456789abcdef0", false},
        {"0123456789abcdeg0123456789abcdef", false}, {"", false},
    };
    for (const auto& [text, token] : cases)
        EXPECT_EQ(ov::SessionTokens::LooksLikeToken(text), token) << text;
}

TEST(PasswordBudget, TenWrongWithinTenMinutesLockTheAddressForTen) {
    ov::PasswordBudget budget;
    const QString peer = "192.0.2.7";
    for (int i = 0; i < ov::PasswordBudget::kMaxWrong - 1; ++i)
        EXPECT_FALSE(budget.CountWrong(peer, kStart_ms + i * kMinute_ms)) << i;
    EXPECT_FALSE(budget.Locked(peer, kStart_ms + 9 * kMinute_ms));
    const qint64 locked_ms = kStart_ms + 9 * kMinute_ms + 59'999;
    EXPECT_TRUE(budget.CountWrong(peer, locked_ms)); // the tenth within ten minutes
    EXPECT_TRUE(budget.Locked(peer, locked_ms));
    EXPECT_FALSE(budget.Locked("192.0.2.8", locked_ms));
    EXPECT_FALSE(budget.CountWrong(peer, locked_ms + 1)); // locked once, reported once
    EXPECT_TRUE(budget.Locked(peer, locked_ms + 10 * kMinute_ms - 1));
    EXPECT_FALSE(budget.Locked(peer, locked_ms + 10 * kMinute_ms));
    // Afterwards the address starts afresh.
    EXPECT_FALSE(budget.CountWrong(peer, locked_ms + 10 * kMinute_ms));
    EXPECT_FALSE(budget.Locked(peer, locked_ms + 10 * kMinute_ms));
}

TEST(PasswordBudget, WrongPasswordsSpreadOverMoreThanTenMinutesLockNothing) {
    ov::PasswordBudget budget;
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(budget.CountWrong("192.0.2.7", kStart_ms + i * 67 * 1000)) << i;
        EXPECT_FALSE(budget.Locked("192.0.2.7", kStart_ms + i * 67 * 1000)) << i;
    }
}

TEST(PasswordBudget, ManyAddressesStayWithinTheLimitAndKeepTheirLocks) {
    ov::PasswordBudget budget;
    for (int i = 0; i < ov::PasswordBudget::kMaxWrong; ++i)
        budget.CountWrong("192.0.2.7", kStart_ms);
    ASSERT_TRUE(budget.Locked("192.0.2.7", kStart_ms));
    // Addresses that tried once each, more of them than are remembered.
    for (int i = 0; i < 3 * ov::PasswordBudget::kMaxPeers; ++i)
        budget.CountWrong(QStringLiteral("2001:db8::%1").arg(i, 0, 16), kStart_ms + 1 + i / 1000);
    EXPECT_TRUE(budget.Locked("192.0.2.7", kStart_ms + kMinute_ms));
}

ov::RequestValues Headers(const char* host, const char* origin, const char* referer,
                          const char* site) {
    ov::RequestValues r;
    r.host = host;
    r.origin = origin;
    r.referer = referer;
    r.secFetchSite = site;
    return r;
}

TEST(IsCrossSite, OnlyOurOwnPagesOrNoPageAtAll) {
    const struct {
        const char* host;
        const char* origin;
        const char* referer;
        const char* site;
        bool crossSite;
    } cases[] = {
        {"", "", "", "", false}, // curl, scripts
        {"127.0.0.1:8080", "", "", "", false},
        {"127.0.0.1:8080", "http://127.0.0.1:8080", "", "same-origin", false},
        {"127.0.0.1:8080", "", "http://127.0.0.1:8080/AdminDedAzaZer.htm", "", false},
        {"127.0.0.1:8080", "", "", "none", false}, // typed into the address bar
        {"Cam.Example:80", "http://cam.example", "http://cam.example/x", "SAME-ORIGIN", false},
        {"cam.example", "http://cam.example:80", "", "", false},
        {"[::1]:8080", "http://[::1]:8080", "", "", false},
        {"127.0.0.1:8080", "", "", "cross-site", true},
        {"127.0.0.1:8080", "", "", "Cross-Site", true},
        {"127.0.0.1:8080", "", "", "same-site", true}, // another port of this host
        {"127.0.0.1:8080", "http://evil.example", "", "", true},
        {"127.0.0.1:8080", "http://127.0.0.1:9090", "", "", true},
        {"127.0.0.1:8080", "https://127.0.0.1:8080", "", "", false}, // host and port agree
        {"127.0.0.1:8080", "null", "", "", true},
        {"127.0.0.1:8080", "", "http://evil.example/page.htm", "", true},
        {"127.0.0.1:8080", "", "http://127.0.0.1:8081/", "same-origin", true},
        {"127.0.0.1:8080", "http://127.0.0.1:8080", "http://evil.example/", "", true},
        {"", "http://127.0.0.1:8080", "", "", true}, // no Host to compare with
        {"127.0.0.1:8080", "http://127.0.0.1:8080@evil.example", "", "", true},
        {"127.0.0.1:8080", "javascript:alert(1)", "", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ov::IsCrossSite(Headers(c.host, c.origin, c.referer, c.site)), c.crossSite)
            << "Host " << c.host << " Origin " << c.origin << " Referer " << c.referer
            << " Sec-Fetch-Site " << c.site;
}

class AccessGateTest : public ::testing::Test {
protected:
    ov::AccessGate::Result Check(const QByteArray& VP, const QByteArray& AP,
                                 const QString& peer = "192.0.2.7", bool posted = false) {
        ov::RequestValues r;
        r.VP = VP;
        r.AP = AP;
        r.VPPosted = r.APPosted = posted;
        return gate.Check(r, passwords, peer, [this] { return now; });
    }
    static QByteArray TokenIn(const QByteArray& cookieHeaders, const char* name) {
        const QByteArray key = QByteArray("Set-Cookie: ") + name + "=";
        const qsizetype at = cookieHeaders.indexOf(key);
        return at < 0 ? QByteArray()
                      : cookieHeaders.mid(at + key.size(), ov::SessionTokens::kTokenLength);
    }

    ov::AccessGate gate;
    ov::Passwords passwords{"Viewer", "Boss"};
    QDateTime now = QDateTime::fromMSecsSinceEpoch(kStart_ms, Qt::UTC);
};

TEST_F(AccessGateTest, ARightPasswordIsAnsweredWithATokenNeverWithThePassword) {
    const auto first = Check("viewer", "BOSS");
    EXPECT_TRUE(first.access.viewer);
    EXPECT_TRUE(first.access.administrator);
    EXPECT_FALSE(first.cookieHeaders.toLower().contains("viewer"));
    EXPECT_FALSE(first.cookieHeaders.toLower().contains("boss"));
    const QByteArray vp = TokenIn(first.cookieHeaders, "VP");
    const QByteArray ap = TokenIn(first.cookieHeaders, "AP");
    ASSERT_TRUE(ov::SessionTokens::LooksLikeToken(vp)) << first.cookieHeaders.data();
    ASSERT_TRUE(ov::SessionTokens::LooksLikeToken(ap));
    EXPECT_NE(vp, ap);

    // The tokens prove their own password only, and are renewed as they are.
    const auto again = Check(vp, ap);
    EXPECT_TRUE(again.access.viewer && again.access.administrator);
    EXPECT_EQ(TokenIn(again.cookieHeaders, "VP"), vp);
    EXPECT_EQ(TokenIn(again.cookieHeaders, "AP"), ap);
    const auto swapped = Check(ap, vp);
    EXPECT_FALSE(swapped.access.viewer || swapped.access.administrator);
    EXPECT_TRUE(swapped.cookieHeaders.isEmpty());

    // A wrong password proves nothing and is not written anywhere.
    const auto wrong = Check("nope", "nope");
    EXPECT_FALSE(wrong.access.viewer || wrong.access.administrator);
    EXPECT_TRUE(wrong.cookieHeaders.isEmpty());
}

TEST_F(AccessGateTest, AChangedPasswordEndsItsTokensOnly) {
    const auto first = Check("Viewer", "Boss");
    const QByteArray vp = TokenIn(first.cookieHeaders, "VP");
    const QByteArray ap = TokenIn(first.cookieHeaders, "AP");
    passwords.view = "Other";
    const auto after = Check(vp, ap);
    EXPECT_FALSE(after.access.viewer);
    EXPECT_TRUE(after.access.administrator);
    // Setting the old password again does not bring its tokens back.
    passwords.view = "Viewer";
    EXPECT_FALSE(Check(vp, "").access.viewer);
    EXPECT_TRUE(Check("viewer", "").access.viewer);
}

TEST_F(AccessGateTest, TokensEndADayAfterTheirLastUse) {
    const QByteArray vp = TokenIn(Check("Viewer", "").cookieHeaders, "VP");
    now = now.addSecs(23 * 3600);
    EXPECT_TRUE(Check(vp, "").access.viewer);
    now = now.addSecs(23 * 3600);
    EXPECT_TRUE(Check(vp, "").access.viewer);
    now = now.addSecs(24 * 3600);
    EXPECT_FALSE(Check(vp, "").access.viewer);
}

TEST_F(AccessGateTest, WrongPasswordsLockTheAddressNotTheTokensNorOtherAddresses) {
    const QByteArray vp = TokenIn(Check("Viewer", "", "192.0.2.7").cookieHeaders, "VP");
    // Stale tokens offered as cookies (after a restart) are no guesses.
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(Check("0123456789abcdef0123456789abcdef", "").access.viewer);
    EXPECT_TRUE(Check("viewer", "").access.viewer);

    for (int i = 0; i < ov::PasswordBudget::kMaxWrong; ++i)
        EXPECT_FALSE(Check("", "guess" + QByteArray::number(i)).access.administrator);
    // Locked: even the right password fails from here, posted or as a cookie.
    EXPECT_FALSE(Check("", "Boss").access.administrator);
    EXPECT_FALSE(Check("Viewer", "", "192.0.2.7", true).access.viewer);
    // A token proved earlier still works; another address is not affected.
    EXPECT_TRUE(Check(vp, "").access.viewer);
    EXPECT_TRUE(Check("", "boss", "192.0.2.99").access.administrator);
    now = now.addSecs(10 * 60);
    EXPECT_TRUE(Check("", "Boss").access.administrator);
}

TEST_F(AccessGateTest, APostedPasswordOfTheFormOfATokenIsStillAPassword) {
    passwords.admin = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(
        Check("", "0123456789abcdef0123456789abcdef", "192.0.2.7", true).access.administrator);
}

TEST_F(AccessGateTest, WithoutAnAdministratorPasswordOnlyThisMachineAdministers) {
    passwords = {"", ""};
    const std::pair<const char*, bool> peers[] = {
        {"127.0.0.1", true},        {"127.0.0.2", true},  {"::1", true},
        {"::ffff:127.0.0.1", true}, {"192.0.2.7", false}, {"", false},
    };
    for (const auto& [peer, administrator] : peers) {
        const auto result = Check("", "anything", peer);
        EXPECT_EQ(result.access.administrator, administrator) << peer;
        EXPECT_TRUE(result.access.viewer) << peer;
        EXPECT_TRUE(result.cookieHeaders.isEmpty()) << peer;
    }
}

} // namespace
