// Filled pages are kept and sent again: whatever changes, on disk or in the program, the next
// response must be the page a server without kept pages would send.

#include "server/HttpResponse.h"
#include "server/PageCache.h"
#include "server/PageTemplates.h"
#include "server/RequestHandler.h"

#include "ServerHarness.h"
#include "TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using ovtest::BodyOf;
using ovtest::WriteAll;

// A page with every placeholder.
const QByteArray kPage = "#broadcastrate#|#WCSpeed#|#WCImageBaseName#|#VidCap#|#VP#|#WebCamList#|"
                         "#WebCamWelcomeMessage#|#ImageWidth#x#ImageHeight#|"
                         "#AppletFramesInsert#|$ip</body>";

// values refers into the harness's host snapshot, so changing one of its fields changes what the
// next Get fills pages with.
class PageCacheTest : public ::testing::Test {
protected:
    // Each call builds a new handler on the same web root, holding no kept pages. Its answers are
    // what a server without kept pages would send.
    ov::RequestHandler Handler() { return ov::RequestHandler(h.WebRoot()); }
    // Decides and responds from the same snapshot, with the harness's fixed clock. localAddress is
    // read at response time, and header and body come back joined.
    QByteArray Get(ov::RequestHandler& handler, const QByteArray& request) {
        const ov::PageSnapshot& values = h.host.values;
        return ovtest::Joined(handler.Respond(
            handler.Decide(request, values, "127.0.0.1", [this] { return h.now; }), values,
            [this] { return localAddress; }));
    }

    ovtest::ServerHarness h;
    ov::PageSnapshot& values = h.host.values;
    QString localAddress = QStringLiteral("127.0.0.1");
};

TEST_F(PageCacheTest, EveryChangeIsSeenByTheNextRequest) {
    const QString file = h.WebRootFile("t.htm");
    ASSERT_TRUE(WriteAll(file, kPage));
    const QByteArray request = "GET /t.htm HTTP/1.0\r\n\r\n";
    ov::RequestHandler kept = Handler();

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"nothing", [] {}},
        {"rate", [&] { values.broadcastInterval_ms = 2500; }},
        {"base name", [&] { values.pictureBaseName = "Other"; }},
        {"caption", [&] { values.caption = "On air"; }},
        {"viewer password", [&] { values.passwords.view = "pw"; }},
        {"camera list", [&] { values.sourceOptions = "<option value=\"0\">Cam</option>"; }},
        {"welcome message", [&] { values.welcomeMessage = "Hi"; }},
        {"picture size", [&] { values.pictureSize = QSize(640, 480); }},
        {"applet block", [&] { values.appletFrames = ov::BuildAppletFrames("Other", true); }},
        {"time-lapse count", [&] { values.timeLapseFrames = "4"; }},
        {"footer", [&] { values.footer = "<p>new</p>"; }},
        {"local address", [&] { localAddress = "10.0.0.7"; }},
        // Rewritten at once, in place and to the same length: no time stamp or size tells.
        {"file text", [&] { ASSERT_TRUE(WriteAll(file, QByteArray(kPage).replace('|', ';'))); }},
        {"file replaced",
         [&] {
             // The new text is written beside the page and then swapped in by remove and rename.
             // The path now names another file with shorter content.
             ASSERT_TRUE(WriteAll(file + ".new", "<p>$ip</p>"));
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::rename(file + ".new", file));
         }},
    };
    // This first response fills the kept handler's cache. Each change is then judged against a
    // fresh handler's answer.
    QByteArray previous = Get(kept, request);
    for (const auto& c : changes) {
        c.change();
        ov::RequestHandler fresh = Handler();
        const QByteArray expected = Get(fresh, request);
        const QByteArray sent = Get(kept, request);
        EXPECT_EQ(sent, expected) << c.what;
        // Each change shows in the page (the first, none, is the kept page sent again).
        if (std::string_view(c.what) == "nothing")
            EXPECT_EQ(sent, previous);
        else
            EXPECT_NE(BodyOf(sent), BodyOf(previous)) << c.what;
        // Each change is compared with the response just before it, so every single change must
        // show by itself.
        previous = sent;
    }
}

// Two pages are served over two rounds, the second from kept copies; neither may replace the
// other. #VidCap# fills to nothing here.
TEST_F(PageCacheTest, PagesAreKeptApartAndPerRequestHeadersStayPerRequest) {
    ASSERT_TRUE(WriteAll(h.WebRootFile("a.htm"), "<p>A #VidCap#</p>"));
    ASSERT_TRUE(WriteAll(h.WebRootFile("b.htm"), "<p>B #VidCap#</p>"));
    ov::RequestHandler handler = Handler();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(BodyOf(Get(handler, "GET /a.htm HTTP/1.0\r\n\r\n")), "<p>A </p>");
        EXPECT_EQ(BodyOf(Get(handler, "GET /b.htm HTTP/1.0\r\n\r\n")), "<p>B </p>");
    }
    values.passwords.view = "x";
    // With a viewer password set, the VP cookie earns a Set-Cookie line while the body is still
    // the kept page. The next request, without the cookie, must not get that line, so cookie lines
    // are never kept with a page.
    const QByteArray withCookie = Get(handler, "GET /a.htm HTTP/1.0\r\nCookie: VP=x\r\n\r\n");
    EXPECT_TRUE(ovtest::HeaderOf(withCookie).contains("Set-Cookie: VP=")) << withCookie.data();
    EXPECT_EQ(BodyOf(withCookie), "<p>A </p>");
    EXPECT_FALSE(ovtest::HeaderOf(Get(handler, "GET /a.htm HTTP/1.0\r\n\r\n")).contains("VP="));
}

// Works on the cache directly. A page is found only under the same name, the same inputs and the
// same content type. Keeping a name again replaces its earlier copy.
TEST(PageCache, KeepsOnePlacePerPageAndAtMostItsLimit) {
    ov::PageCache cache;
    ov::PageInputs inputs;
    const QByteArray html = "text/html";
    ASSERT_NE(cache.Keep("page", inputs, html, "filled 1"), nullptr);
    EXPECT_EQ(cache.Find("page", inputs, "text/plain"), nullptr);
    inputs.snapshot.caption = "changed";
    // Any change to the snapshot in the inputs makes the earlier copy unfindable.
    EXPECT_EQ(cache.Find("page", inputs, html), nullptr);
    cache.Keep("page", inputs, html, "filled 2");
    const ov::PageCache::Page* page = cache.Find("page", inputs, html);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->filled, "filled 2");
    // The kept header is the one built for the 8 bytes of "filled 2" with no cookie lines.
    EXPECT_EQ(page->header + page->filled,
              ov::BuildResponseHeader(html, 8, {}) + "filled 2");

    // More pages than places: the oldest make room, the newest are found.
    const auto text = [](std::size_t i) { return QByteArray::number(qulonglong(i)); };
    // Keeping 2 × kMaxPages new names pushes out every earlier entry, "page" included. All of the
    // last kMaxPages names must still be found.
    for (std::size_t i = 0; i < 2 * ov::PageCache::kMaxPages; ++i)
        cache.Keep(text(i), inputs, html, "filled " + text(i));
    EXPECT_EQ(cache.Find("page", inputs, html), nullptr);
    for (std::size_t i = ov::PageCache::kMaxPages; i < 2 * ov::PageCache::kMaxPages; ++i)
        EXPECT_NE(cache.Find(text(i), inputs, html), nullptr) << i;

    // A page too long to keep is not kept.
    const QByteArray huge(ov::PageCache::kMaxPageBytes + 1, 'x');
    // Name and text of kMaxPageBytes + 1 bytes are refused: Keep returns null and Find finds
    // nothing.
    EXPECT_EQ(cache.Keep(huge, inputs, html, huge), nullptr);
    EXPECT_EQ(cache.Find(huge, inputs, html), nullptr);
}

} // namespace
