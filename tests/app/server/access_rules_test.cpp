#include "server/AccessRules.h"

#include <gtest/gtest.h>

namespace {

QDateTime Local(int y, int m, int d, int h, int min, int s) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

TEST(CookieExpiry, OneDayLaterInTheCookieDateForm) {
    const std::pair<QDateTime, const char*> cases[] = {
        {Local(2026, 12, 7, 3, 10, 0), "Tue, 08-Dec-2026 03:10:00 GMT"},
        {Local(2026, 12, 31, 23, 59, 59), "Fri, 01-Jan-2027 23:59:59 GMT"},
        {Local(2026, 3, 4, 9, 5, 7), "Thu, 05-Mar-2026 09:05:07 GMT"},
        {Local(2028, 2, 28, 0, 0, 0), "Tue, 29-Feb-2028 00:00:00 GMT"},
    };
    for (const auto& [now, expected] : cases)
        EXPECT_EQ(ov::CookieExpiry(now), QByteArray(expected)) << expected;
}

TEST(CookieHeaders, OneLinePerToken) {
    const QDateTime now = Local(2026, 12, 7, 3, 10, 0);
    const QByteArray vp = "Set-Cookie: VP=0a1b; expires=Tue, 08-Dec-2026 03:10:00 GMT; path=/; "
                          "HttpOnly; SameSite=Lax\r\n";
    const QByteArray ap = "Set-Cookie: AP=c2d3; expires=Tue, 08-Dec-2026 03:10:00 GMT; path=/; "
                          "HttpOnly; SameSite=Strict\r\n";
    EXPECT_EQ(ov::CookieHeaders("", "", now), "");
    EXPECT_EQ(ov::CookieHeaders("0a1b", "", now), vp);
    EXPECT_EQ(ov::CookieHeaders("", "c2d3", now), ap);
    EXPECT_EQ(ov::CookieHeaders("0a1b", "c2d3", now), vp + ap);
}

TEST(CookieHeaders, ValuesNeverBreakTheHeader) {
    const QDateTime now = Local(2026, 12, 7, 3, 10, 0);
    const QByteArray lines = ov::CookieHeaders("x\r\nSet-Cookie: evil=1", "a;b c\n=\r", now);
    EXPECT_EQ(lines.count("\r\n"), 2);
    EXPECT_EQ(lines.count('\n'), 2);
    EXPECT_EQ(lines.count('\r'), 2);
    EXPECT_TRUE(lines.startsWith("Set-Cookie: VP=x%0D%0ASet-Cookie%3A%20evil%3D1; expires="));
    EXPECT_TRUE(lines.contains("Set-Cookie: AP=a%3Bb%20c%0A%3D%0D; expires="));

    // Control bytes and bytes past 0x7E are escaped too.
    const QByteArray raw("\x00\x01\x0B\x7F\xFFz", 6);
    const QByteArray line = ov::CookieHeaders(raw, "", now);
    EXPECT_TRUE(line.startsWith("Set-Cookie: VP=%00%01%0B%7F%FFz; expires=")) << line.data();
    for (const char c : line.chopped(2))
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << int(static_cast<unsigned char>(c));
}

struct RuleCase {
    const char* path;
    bool viewer;
    bool administrator;
    const char* served;
};

TEST(ApplyPathRules, LogInPagesStandInForProtectedFiles) {
    const RuleCase cases[] = {
        {"index.htm", true, false, "index.htm"},
        {"index.htm", false, false, "ViewPassword.htm"},
        {"INDEX.HTM", false, true, "ViewPassword.htm"},
        {"DedAzaZerImage1.jpg", false, false, "index.htm"},
        {"dedazazerimage3.JPG", false, true, "index.htm"},
        {"DedAzaZerImage1.jpg", true, false, "DedAzaZerImage1.jpg"},
        {"other.htm", false, false, "other.htm"},
        {"AdminDedAzaZer.htm", true, false, "AdminPassword.htm"},
        {"AdminDedAzaZer.htm", false, true, "AdminDedAzaZer.htm"},
        // A file system that ignores letter case finds the page under any spelling.
        {"admindedazazer.htm", true, false, "AdminPassword.htm"},
        {"ViewPassword.htm", false, false, "ViewPassword.htm"},
        {"AdminPassword.htm", false, false, "AdminPassword.htm"},
    };
    for (const RuleCase& c : cases) {
        EXPECT_EQ(ov::ApplyPathRules(c.path, {c.viewer, c.administrator}, "DedAzaZerImage"),
                  QString(c.served))
            << c.path << " viewer=" << c.viewer << " administrator=" << c.administrator;
    }
}

TEST(PasswordMatches, LetterCaseAsideNothingElse) {
    const struct {
        const char* offered;
        const char* password;
        bool matches;
    } cases[] = {
        {"BoSs", "boss", true},
        {"boss", "boss", true},
        {"boss ", "boss", false},
        {"bos", "boss", false},
        {"", "boss", false},
        {"bossbossbossbossbossbossbossbossbossbossbossboss", "boss", false},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true}, // "Été" and "éTÉ"
        {"\xC3\xA9t\xC3\xA9", "ete", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ov::PasswordMatches(QString::fromUtf8(c.offered), QString::fromUtf8(c.password)),
                  c.matches)
            << c.offered << " / " << c.password;
}

TEST(IsLoopbackAddress, ThisMachineOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},         {"127.255.0.9", true},  {"::1", true},
        {"::ffff:127.0.0.1", true},  {"192.0.2.7", false},   {"10.0.0.1", false},
        {"::ffff:192.0.2.7", false}, {"2001:db8::1", false}, {"", false},
        {"garbage", false},          {"0.0.0.0", false},     {"128.0.0.1", false},
        {"126.255.255.255", false},  {"127.0.0.256", false}, {"1127.0.0.1", false},
    };
    for (const auto& [address, loopback] : cases)
        EXPECT_EQ(ov::IsLoopbackAddress(address), loopback) << address;
}

} // namespace
