/*
 * Checks the helpers that fill served pages: the applet block and its copies per time-lapse
 * picture, the option list of video sources, and number formatting. Most of all it checks
 * Substitute, which replaces each placeholder in a fixed order over the text built so far and puts
 * the footer before each </body>. Values gives one full set of template values, and each
 * Substitute test changes only the fields it is about.
 */
#include "server/PageTemplates.h"
#include "shell/CaptureActions.h"

#include <gtest/gtest.h>

namespace {

// These are the lines every applet block shares. The broadcast-start form adds a bgcolor line
// before the closing tag.
const QByteArray kBlock = "<applet codebase=\"\" code=\"JViewer.class\" width=#ImageWidth# "
                          "height=#ImageHeight# align=\"top\">\r\n"
                          "<param name=image value=\"DedAzaZerImage#InsertFrameCount#.jpg\">\r\n"
                          "<param name=rate value=\"#WCSpeed#\">\r\n"
                          "<param name=scaletofit value=\"true\">\r\n"
                          "<param name=autosize value=\"false\">\r\n"
                          "<param name=autoupdate value=\"true\">\r\n";

TEST(AppletFrames, SevenLinesAndTheBackgroundLineOfABroadcastStart) {
    EXPECT_EQ(ov::BuildAppletFrames("DedAzaZerImage", false).toUtf8(), kBlock + "</applet>\r\n");
    EXPECT_EQ(ov::BuildAppletFrames("DedAzaZerImage", true).toUtf8(),
              kBlock + "<param name=bgcolor value=\"000000\">\r\n</applet>\r\n");
}

// Names are trimmed of blanks and trailing zero characters and then HTML-escaped. An empty list
// gives an empty string.
TEST(WebCamList, OptionsNumberedFromZero) {
    EXPECT_EQ(ov::WebCamListHtml({}), QString());
    EXPECT_EQ(ov::WebCamListHtml({QStringLiteral("  USB Camera "),
                                  QStringLiteral("Test pattern") + QChar(0) + QChar(0),
                                  QStringLiteral("A<B>&C")}),
              QStringLiteral("<option value=\"0\">USB Camera</option>"
                             "<option value=\"1\">Test pattern</option>"
                             "<option value=\"2\">A&lt;B&gt;&amp;C</option>"));
}

// Only the digits needed are written: 1500 stays 1500 and 0.50 becomes 0.5.
TEST(FormatNumber, DecimalWithoutTrailingZeros) {
    const std::pair<double, const char*> cases[] = {
        {1000, "1000"}, {0.5, "0.5"},     {1.5, "1.5"}, {1500, "1500"},
        {0.05, "0.05"}, {60000, "60000"}, {60, "60"},   {2.25, "2.25"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ov::FormatNumber(value), QByteArray(text)) << value;
}

// 0 and below give no copy, and text that is no whole number gives one. Copies are numbered from
// 1, with <br><br> after every third, so "6" ends with one. "12" is capped at 9 copies.
TEST(AppletFramesInsert, OneNumberedCopyPerPictureAndABreakAfterEveryThird) {
    const QByteArray block = "[#InsertFrameCount# #WCSpeed# #ImageWidth#x#ImageHeight#]";
    const std::pair<const char*, const char*> cases[] = {
        {"1", "[1 1500 640x480]"},
        {"4", "[1 1500 640x480][2 1500 640x480][3 1500 640x480]<br><br>[4 1500 640x480]"},
        {"6", "[1 1500 640x480][2 1500 640x480][3 1500 640x480]<br><br>"
              "[4 1500 640x480][5 1500 640x480][6 1500 640x480]<br><br>"},
        {"0", ""},
        {"-2", ""},
        {"abc", "[1 1500 640x480]"},
        {"3.5", "[1 1500 640x480]"},
    };
    for (const auto& [count, expected] : cases)
        EXPECT_EQ(ov::BuildAppletFramesInsert(block, count, 1500, 640, 480), QByteArray(expected))
            << count;
    // No more copies than there are pictures.
    EXPECT_EQ(ov::BuildAppletFramesInsert(block, "12", 1500, 640, 480).count('['), 9);
}

ov::TemplateValues Values() {
    ov::TemplateValues v;
    v.broadcastInterval_ms = 1500;
    v.imageBaseName = "DedAzaZerImage";
    v.vidCap = "Cap";
    v.viewPasswordSet = true;
    v.adminPasswordSet = true;
    v.webCamList = "<option value=\"0\">Cam</option>";
    v.welcomeMessage = "<b>Hi</b>";
    v.imageHeight = 240;
    v.imageWidth = 320;
    v.appletFramesInsert = "[applet]";
    v.copyright = "<p>(c)</p>";
    v.adminFeedback = "[feedback]";
    return v;
}

// #broadcastrate# writes the interval in milliseconds (1500) and #WCSpeed# writes it in seconds
// (1.5). #VP# only says "set", and the admin note is empty once an admin password is set. Names
// match only in their exact letter case.
TEST(Substitute, FillsEveryPlaceholderInOrder) {
    const struct {
        const char* what;
        QByteArray page;
        QByteArray expected;
    } cases[] = {
        {"all",
         "#AdminFeedback#|"
         "#broadcastrate#|#WCSpeed#|#WCImageBaseName#|#VidCap#|#VP#|#AdminPasswordNote#|"
         "#WebCamList#|#WebCamWelcomeMessage#|#ImageHeight#|#ImageWidth#|#AppletFramesInsert#"
         "</body>",
         "[feedback]|"
         "1500|1.5|DedAzaZerImage|Cap|set||<option value=\"0\">Cam</option>|<b>Hi</b>|240|320|"
         "[applet]<p>(c)</p>\r\n</body>"},
        {"case counts", "#vidcap# #WCSPEED#", "#vidcap# #WCSPEED#"},
        {"no footer without </body>", "<html></html>", "<html></html>"},
        {"a footer per </body>", "a</body>b</body>",
         "a<p>(c)</p>\r\n</body>b<p>(c)</p>\r\n</body>"},
        {"repeated placeholders", "#VP##VP#", "setset"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ov::Substitute(c.page, Values()), c.expected) << c.what;
}

// Rules run in order over the growing text. The inserted #ImageHeight# is filled because its rule
// runs later; #VidCap# stays because its rule already ran.
TEST(Substitute, LaterRulesSeeWhatEarlierOnesInserted) {
    ov::TemplateValues v = Values();
    v.welcomeMessage = "#ImageHeight# #VidCap#";
    EXPECT_EQ(ov::Substitute("#WebCamWelcomeMessage#", v), "240 #VidCap#");
}

// The caption is escaped, quotes and apostrophe included, so it can stand in text and in attribute
// values alike.
TEST(Substitute, PlainTextValuesAreWrittenAsHtmlText) {
    ov::TemplateValues v = Values();
    v.vidCap = "<script>\"Tom\" & 'Jerry'</script>";
    EXPECT_EQ(ov::Substitute("#VidCap#|<input value=\"#VP#\">", v),
              "&lt;script&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/script&gt;|"
              "<input value=\"set\">");
}

// Feedback lines are escaped, '#' too, so no later rule can fill a placeholder inside them.
TEST(Substitute, TheAdminFeedbackIsTextAndHidesNoPlaceholder) {
    ov::TemplateValues v = Values();
    v.adminFeedback = ov::AdminFeedbackHtml({"Rate <b>#VidCap#</b>", "Set."});
    EXPECT_EQ(ov::Substitute("#AdminFeedback#", v),
              "<ul class=\"feedback\" role=\"status\"><li>Rate &lt;b&gt;&#35;VidCap&#35;"
              "&lt;/b&gt;</li><li>Set.</li></ul>");
    EXPECT_EQ(ov::AdminFeedbackHtml({}), "");
}

// Without passwords, #VP# reads "none" and the admin note becomes kNoAdminPasswordNote.
TEST(Substitute, PasswordsShowOnlyWhetherTheyAreSet) {
    ov::TemplateValues v = Values();
    v.viewPasswordSet = false;
    v.adminPasswordSet = false;
    EXPECT_EQ(ov::Substitute("#VP#|#AdminPasswordNote#", v),
              QByteArray("none|") + ov::kNoAdminPasswordNote);
}

} // namespace
