// The list of trusted certificates as one settings line: found per host, added once, and never
// broken by a text that would add entries or lines of its own.

#include "publishing/FtpTrust.h"

#include <gtest/gtest.h>

namespace {

using ov::TrustedFingerprints;
using ov::WithTrustedFingerprint;

TEST(FtpTrust, FingerprintsAreFoundForTheirHostOnly) {
    const QString list = "ftp.example=aa11;other.example=bb22;FTP.Example=CC33";
    EXPECT_EQ(TrustedFingerprints(list, "ftp.example"), QStringList({"aa11", "cc33"}));
    EXPECT_EQ(TrustedFingerprints(list, " other.example "), QStringList({"bb22"}));
    EXPECT_TRUE(TrustedFingerprints(list, "example").isEmpty());
    EXPECT_TRUE(TrustedFingerprints("", "ftp.example").isEmpty());
    EXPECT_TRUE(TrustedFingerprints("garbage;=aa;ftp.example", "ftp.example").isEmpty());
}

TEST(FtpTrust, AddingKeepsTheListOneLineOfEntries) {
    QString list = WithTrustedFingerprint("", "ftp.example", "AA11");
    EXPECT_EQ(list, "ftp.example=aa11");
    list = WithTrustedFingerprint(list, "127.0.0.1", "bb22");
    EXPECT_EQ(list, "ftp.example=aa11;127.0.0.1=bb22");
    // Once only.
    EXPECT_EQ(WithTrustedFingerprint(list, "ftp.example", "aa11"), list);
    // Texts that would break the list change nothing.
    for (const auto& [host, fingerprint] : std::initializer_list<std::pair<QString, QString>>{
             {"", "aa"}, {"a;b", "aa"}, {"a=b", "aa"}, {"a\nb", "aa"}, {"h", ""}, {"h", "a;b=c"},
             {"h", "a\r\nb"}})
        EXPECT_EQ(WithTrustedFingerprint(list, host, fingerprint), list)
            << host.toStdString() << " " << fingerprint.toStdString();
    EXPECT_EQ(TrustedFingerprints(list, "127.0.0.1"), QStringList({"bb22"}));
}

} // namespace
