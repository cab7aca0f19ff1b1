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

TEST(CookieHeaders, OneLinePerOfferedPassword) {
    const QDateTime now = Local(2026, 12, 7, 3, 10, 0);
    const QByteArray vp =
        "Set-Cookie: VP=secret; expires=Tue, 08-Dec-2026 03:10:00 GMT; path=/\r\n";
    const QByteArray ap = "Set-Cookie: AP=Boss; expires=Tue, 08-Dec-2026 03:10:00 GMT; path=/\r\n";
    EXPECT_EQ(ov::CookieHeaders("", "", now), "");
    EXPECT_EQ(ov::CookieHeaders("secret", "", now), vp);
    EXPECT_EQ(ov::CookieHeaders("", "Boss", now), ap);
    EXPECT_EQ(ov::CookieHeaders("secret", "Boss", now), vp + ap);
}

TEST(CookieHeaders, ValuesNeverBreakTheHeader) {
    const QDateTime now = Local(2026, 12, 7, 3, 10, 0);
    const QByteArray lines = ov::CookieHeaders("x\r\nSet-Cookie: evil=1", "a;b c\n=\r", now);
    EXPECT_EQ(lines.count("\r\n"), 2);
    EXPECT_EQ(lines.count('\n'), 2);
    EXPECT_EQ(lines.count('\r'), 2);
    EXPECT_TRUE(lines.startsWith("Set-Cookie: VP=x%0D%0ASet-Cookie%3A%20evil%3D1; expires="));
    EXPECT_TRUE(lines.contains("Set-Cookie: AP=a%3Bb%20c%0A%3D%0D; expires="));
}

struct RuleCase {
    const char* path;
    const char* VP;
    const char* AP;
    const char* view;
    const char* admin;
    const char* served;
};

TEST(ApplyPathRules, LogInPagesStandInForProtectedFiles) {
    const RuleCase cases[] = {
        {"index.htm", "", "", "", "", "index.htm"},
        {"index.htm", "", "", "pw", "", "ViewPassword.htm"},
        {"INDEX.HTM", "", "", "pw", "", "ViewPassword.htm"},
        {"index.htm", "PW", "", "pw", "", "index.htm"},
        {"index.htm", "wrong", "", "pw", "", "ViewPassword.htm"},
        {"DedAzaZerImage1.jpg", "", "", "pw", "", "index.htm"},
        {"dedazazerimage3.JPG", "", "", "pw", "", "index.htm"},
        {"DedAzaZerImage1.jpg", "pW", "", "Pw", "", "DedAzaZerImage1.jpg"},
        {"DedAzaZerImage1.jpg", "", "", "", "adm", "DedAzaZerImage1.jpg"},
        {"other.htm", "", "", "pw", "adm", "other.htm"},
        {"AdminDedAzaZer.htm", "", "", "", "adm", "AdminPassword.htm"},
        {"AdminDedAzaZer.htm", "", "ADM", "", "adm", "AdminDedAzaZer.htm"},
        {"AdminDedAzaZer.htm", "", "nope", "", "adm", "AdminPassword.htm"},
        {"AdminDedAzaZer.htm", "", "", "pw", "", "AdminDedAzaZer.htm"},
        {"admindedazazer.htm", "", "", "", "adm", "admindedazazer.htm"},
    };
    for (const RuleCase& c : cases) {
        const ov::Passwords passwords{c.view, c.admin};
        EXPECT_EQ(ov::ApplyPathRules(c.path, c.VP, c.AP, passwords, "DedAzaZerImage"),
                  QString(c.served))
            << c.path << " VP=" << c.VP << " AP=" << c.AP;
    }
}

TEST(IsAdministrator, OpenWithoutPasswordOtherwiseCaseBlindMatch) {
    EXPECT_TRUE(ov::IsAdministrator("", {"", ""}));
    EXPECT_TRUE(ov::IsAdministrator("anything", {"pw", ""}));
    EXPECT_TRUE(ov::IsAdministrator("BoSs", {"", "boss"}));
    EXPECT_FALSE(ov::IsAdministrator("", {"", "boss"}));
    EXPECT_FALSE(ov::IsAdministrator("boss ", {"", "boss"}));
}

} // namespace
