// Every value a page shows is escaped: a hostile value appears only in its escaped form.
#include "Pages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ovsite;

// The value closes a quoted attribute and a tag, opens a script, then starts a new tag with an
// unclosed attribute, so any page that inserts it unescaped shows one of the two raw fragments
// checked below.
const QString kHostile = QStringLiteral("\"><script>alert(1)</script><x a='");

TEST(Pages, EveryValueIsEscaped) {
    // The same value fills every text argument of every page below, so a single argument left
    // unescaped is enough to fail the test for that page.
    const Camera camera{kHostile, 3, 1700000000, 1};
    const struct {
        const char* page;
        QString html;
    } pages[] = {
        {"log-in, signed out", LoginPage({kHostile, std::nullopt, {}, kHostile})},
        {"log-in, signed in", LoginPage({kHostile, kHostile, kHostile, {}})},
        {"sign-up", SignUpPage(kHostile, kHostile)},
        {"settings", SettingsPage(kHostile, kHostile, kHostile, kHostile)},
        {"watchers", WatchersPage(kHostile, Watchers{1, 2}, kHostile)},
        {"community", CommunityPage({camera})},
        {"camera", CameraPage(camera)},
        {"message", MessagePage(kHostile, kHostile)},
    };
    // Escaping turns the angle brackets into entities, so neither raw fragment can appear on any
    // page, whichever argument it came from.
    for (const auto& [page, html] : pages) {
        EXPECT_FALSE(html.contains(QStringLiteral("<script>alert"))) << page;
        EXPECT_FALSE(html.contains(QStringLiteral("<x a="))) << page;
    }
    // The escaped form has to be present on the log-in and settings pages, so the value is shown
    // escaped rather than dropped.
    EXPECT_TRUE(pages[0].html.contains(kHostile.toHtmlEscaped()));
    EXPECT_TRUE(pages[3].html.contains(kHostile.toHtmlEscaped()));
}

// FILE1 and VendorFolder are the inputs the program reads; when signed in, the folder appears as
// the VendorFolder value.
TEST(Pages, TheLogInPageCarriesWhatTheProgramReads) {
    const QString signedIn = LoginPage({QStringLiteral("t"),
                                        QStringLiteral("ann"),
                                        QStringLiteral("ann-0123456789abcdef01234567"),
                                        {}});
    EXPECT_TRUE(signedIn.contains(QStringLiteral("name=\"FILE1\"")));
    EXPECT_TRUE(signedIn.contains(
        QStringLiteral("name=\"VendorFolder\" value=\"ann-0123456789abcdef01234567\"")));
    // Signed out, the VendorFolder input still exists but its value is empty, which the program
    // takes as having no folder.
    const QString signedOut = LoginPage({QStringLiteral("t"), std::nullopt, {}, {}});
    EXPECT_TRUE(signedOut.contains(QStringLiteral("name=\"VendorFolder\" value=\"\"")));
}

} // namespace
