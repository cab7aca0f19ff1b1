// Files of the web root kept in memory: every response must be the one a server that keeps
// nothing sends, whatever the request and whatever has changed in the web root, and the memory
// they take stays within its bound.

#include "broadcast/PictureRotation.h"
#include "server/HttpResponse.h"
#include "server/PageTemplates.h"
#include "server/RequestHandler.h"
#include "server/WebRootPages.h"

#include "ServerHarness.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using ovtest::ReadAll;
using ovtest::WriteAll;

// Checks that a RequestHandler keeping web-root files in memory answers every request exactly as a
// new handler that has read nothing. This holds after outside changes to the web root, after the
// program reports a file it saved through PictureSaved, after the kernel's inotify queue
// overflows, and under a byte capacity. Each test builds a web root folder inside its own
// temporary directory and a PageSnapshot of page values. Every request passes through Decide and
// then Respond with one fixed clock and a loopback peer, and a fresh handler per comparison
// supplies the expected bytes.
const QByteArray kPicture = "DedAzaZerImage1.jpg";

// Ends the header with a blank line and adds a Cookie line only when one is given: Get("/t.htm",
// "VP=pw") gives "GET /t.htm HTTP/1.0\r\nCookie: VP=pw\r\n\r\n".
QByteArray Get(const QByteArray& target, const QByteArray& cookie = {}) {
    return "GET " + target + " HTTP/1.0\r\n" +
           (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n") + "\r\n";
}

// Session tokens are random: the same request gets a different one from every server.
QByteArray WithoutTokens(QByteArray response) {
    // Captures the "Set-Cookie: VP=" or "Set-Cookie: AP=" prefix and matches the token after it up
    // to the next semicolon; the replacement keeps the prefix and puts "*" for the token. Static,
    // so the pattern is compiled once.
    static const QRegularExpression token(QStringLiteral("(Set-Cookie: [VA]P=)[^;]*"));
    // Latin-1 maps each byte to one character and back, so binary bodies pass through the
    // replacement unchanged.
    return QString::fromLatin1(response).replace(token, QStringLiteral("\\1*")).toLatin1();
}

// The response expected when content goes out as it is: BuildResponseHeader's header for this type
// and length, with an empty third argument, then the content itself.
QByteArray Whole(const QByteArray& contentType, const QByteArray& content) {
    return ov::BuildResponseHeader(contentType, content.size(), {}) + content;
}

class ResponseStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(ov::InstallWebRootPages(Root()).isEmpty());
        ASSERT_TRUE(WriteAll(File(kPicture), "\xFF\xD8 first picture \xFF\xD9"));
        // #VidCap# and $ip make this the page the cases call filled, so a kept copy of it must
        // still come out as a fresh handler fills it.
        ASSERT_TRUE(WriteAll(File("t.htm"), "<p>#VidCap# $ip</p></body>"));
        ASSERT_TRUE(WriteAll(File("applet.class"), "class bytes"));
        // Beside the web root folder, not in it: the target of requests that climb out with ".."
        // and of a link swapped in later.
        ASSERT_TRUE(WriteAll(dir.filePath("outside.jpg"), "outside the web root"));
        values.pictureBaseName = QStringLiteral("DedAzaZerImage");
        values.caption = QStringLiteral("On air");
        values.appletFrames = ov::BuildAppletFrames(values.pictureBaseName, true);
        values.footer = QStringLiteral("<p>footer</p>");
        values.timeLapseFrames = QStringLiteral("1");
    }

    // A subfolder of the temporary directory, so a test can rename, remove or replace the whole
    // web root and still keep files beside it.
    QString Root() const { return dir.filePath(QStringLiteral("WebRoot")); }
    QString File(const QString& name) const { return Root() + QLatin1Char('/') + name; }

    // Kept and fresh handlers see the same clock and the same loopback peer, so answers that
    // depend on either still compare equal.
    QByteArray Send(ov::RequestHandler& handler, const QByteArray& request) {
        return ovtest::Joined(handler.Respond(
            handler.Decide(request, values, QStringLiteral("127.0.0.1"), [] { return now; }),
            values, [] { return QStringLiteral("127.0.0.1"); }));
    }
    // What a server that keeps nothing (a new one) sends.
    QByteArray Uncached(const QByteArray& request) {
        ov::RequestHandler fresh(Root());
        return Send(fresh, request);
    }

    // Static so the captureless lambdas given to Decide can return it without capturing this.
    inline static const QDateTime now = QDateTime(QDate(2026, 12, 7), QTime(3, 10));
    QTemporaryDir dir;
    // Read by both the kept and the fresh handler; tests set its passwords before sending.
    ov::PageSnapshot values;
};

TEST_F(ResponseStoreTest, KeptResponsesAreTheResponsesOfAServerThatKeepsNothing) {
    // Written before either handler exists, so both start from the same web root.
    ASSERT_TRUE(WriteAll(File("404.htm"), "<p>not here: #VidCap#</p>"));
    struct Case {
        const char* what;
        QString viewPassword;
        QString adminPassword;
        QByteArray request;
    };
    // Each protected file is asked for with no cookie, the right password (in any letter case, as
    // "VP=PW" against "pw" shows), a wrong one and the administrator's, so a kept file must never
    // slip past a refused check.
    const Case cases[] = {
        {"viewer page", "", "", Get("/")},
        {"picture", "", "", Get("/" + kPicture)},
        {"picture, spelled otherwise", "", "", Get("/./" + kPicture)},
        {"picture, HEAD", "", "", "HEAD /" + kPicture + " HTTP/1.0\r\n\r\n"},
        {"applet file", "", "", Get("/applet.class")},
        {"filled page", "", "", Get("/t.htm")},
        {"help page", "", "", Get("/help.htm")},
        {"missing file", "", "", Get("/missing.jpg")},
        {"not-found page", "", "", Get("/404.htm")},
        {"outside the web root", "", "", Get("/../outside.jpg")},
        {"administration from this machine", "", "", Get("/AdminDedAzaZer.htm")},
        {"picture without the viewer password", "pw", "", Get("/" + kPicture)},
        {"viewer page without the viewer password", "pw", "", Get("/index.htm")},
        {"picture with the viewer password", "pw", "", Get("/" + kPicture, "VP=pw")},
        {"viewer page with the viewer password", "pw", "", Get("/index.htm", "VP=PW")},
        {"picture with a wrong password", "pw", "", Get("/" + kPicture, "VP=no")},
        {"administration without its password", "", "boss", Get("/AdminDedAzaZer.htm")},
        {"administration with its password", "", "boss", Get("/AdminDedAzaZer.htm", "AP=boss")},
        {"picture with the administrator password", "pw", "boss", Get("/" + kPicture, "AP=boss")},
    };
    // One handler for all cases: files kept in one case answer later ones, even after the
    // passwords have changed.
    ov::RequestHandler kept(Root());
    for (const Case& c : cases) {
        values.passwords = {c.viewPassword, c.adminPassword};
        // Taken with this case's passwords; tokens are masked on both sides because each server
        // draws its own.
        const QByteArray expected = WithoutTokens(Uncached(c.request));
        // The first reads the file and keeps it; the next are answered from what is kept.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(WithoutTokens(Send(kept, c.request)), expected) << c.what << ", " << round;
    }
    // A lower bound only: which responses are kept is up to the handler.
    EXPECT_GE(kept.Files().KeptFiles(), 6);
}

TEST_F(ResponseStoreTest, KeptContentGoesOutWithoutBeingCopied) {
    // With and without cookies, a kept picture or page leaves as the very bytes kept: only the
    // header is made per request.
    values.passwords = {QStringLiteral("pw"), QString()};
    // With a viewer password each response sets a new token, so the header differs per request
    // while the body must stay the kept one.
    ov::RequestHandler kept(Root());
    const auto respond = [&](const QByteArray& request) {
        return kept.Respond(
            kept.Decide(request, values, QStringLiteral("127.0.0.1"), [] { return now; }), values,
            [] { return QStringLiteral("127.0.0.1"); });
    };
    for (const QByteArray& target : {"/" + kPicture, QByteArray("/t.htm")}) {
        const ov::Response first = respond(Get(target, "VP=pw"));
        const ov::Response again = respond(Get(target, "VP=pw"));
        ASSERT_TRUE(first.head.contains("Set-Cookie: VP=")) << target.data();
        ASSERT_FALSE(first.body.isEmpty()) << target.data();
        // Equal data pointers mean both bodies share one buffer through QByteArray's implicit
        // sharing instead of holding copies; the check above ensures the header was still made for
        // this request.
        EXPECT_EQ(again.body.constData(), first.body.constData()) << target.data();
        EXPECT_EQ(WithoutTokens(ovtest::Joined(again)), WithoutTokens(Uncached(Get(target, "VP=pw"))))
            << target.data();
    }
}

TEST_F(ResponseStoreTest, EveryChangeToTheWebRootIsSeenByTheNextRequest) {
    const QString picture = File(kPicture);
    const QString page = File("t.htm");
    // Makes a symbolic link under a spare name and renames it over the path, so the path turns
    // into the link in one step.
    const auto link = [](const QString& target, const QString& at) {
        const QString spare = at + ".link";
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(spare).constData()),
            0);
        // QFile::rename refuses an existing destination, so on failure the path is removed and the
        // rename tried again.
        ASSERT_TRUE(QFile::rename(spare, at) || (QFile::remove(at) && QFile::rename(spare, at)));
    };
    // ::rename replaces the destination: same name, new inode, complete content.
    const auto renameOver = [](const QString& at, const QByteArray& bytes) {
        ASSERT_TRUE(WriteAll(at + ".new", bytes));
        ASSERT_EQ(
            ::rename(QFile::encodeName(at + ".new").constData(), QFile::encodeName(at).constData()),
            0);
    };
    const auto inPlace = [](const QString& at, const QByteArray& bytes) {
        // Opened, written and closed without truncating: same size, same inode.
        const int fd = ::open(QFile::encodeName(at).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
        ::close(fd);
    };
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    // Run in order, and several build on the one before: moved away then back, unreadable then
    // readable, and the folder replaced, removed, restored and finally swapped for a link to the
    // folder set aside.
    const Change changes[] = {
        {"nothing", [] {}},
        {"picture rewritten in place", [&] { inPlace(picture, "\xFF\xD8 second picture \xFF"); }},
        {"page rewritten in place", [&] { inPlace(page, "<p>#VidCap# $ip</p><hr>"); }},
        {"picture renamed over", [&] { renameOver(picture, "\xFF\xD8 third \xFF\xD9"); }},
        {"page renamed over", [&] { renameOver(page, "<p>renamed over</p>"); }},
        {"picture moved away", [&] { ASSERT_TRUE(QFile::rename(picture, picture + ".away")); }},
        {"picture moved back", [&] { ASSERT_TRUE(QFile::rename(picture + ".away", picture)); }},
        {"picture removed", [&] { ASSERT_TRUE(QFile::remove(picture)); }},
        {"picture back", [&] { ASSERT_TRUE(WriteAll(picture, "\xFF\xD8 back \xFF\xD9")); }},
        {"page made unreadable", [&] { ASSERT_EQ(::chmod(QFile::encodeName(page), 0), 0); }},
        {"page readable again", [&] { ASSERT_EQ(::chmod(QFile::encodeName(page), 0644), 0); }},
        {"picture swapped for a link outside", [&] { link(dir.filePath("outside.jpg"), picture); }},
        {"picture a file again", [&] { renameOver(picture, "\xFF\xD8 file again \xFF\xD9"); }},
        {"page swapped for a link to another page", [&] { link(File("help.htm"), page); }},
        {"page a file again", [&] { renameOver(page, "<p>a file again</p>"); }},
        {"picture written through a link made outside",
         [&] {
             // A hard link beside the web root: writing through it changes the picture while no
             // name inside the web root is touched.
             const QString outsideLink = dir.filePath("hard.jpg");
             ASSERT_EQ(::link(QFile::encodeName(picture).constData(),
                              QFile::encodeName(outsideLink).constData()),
                       0);
             inPlace(outsideLink, "\xFF\xD8 through the link \xFF");
         }},
        {"whole folder replaced",
         [&] {
             // Set aside rather than removed, so the last change can link the web root path to it.
             ASSERT_TRUE(QDir(dir.path()).rename("WebRoot", "WebRoot.old"));
             ASSERT_TRUE(ov::InstallWebRootPages(Root()).isEmpty());
             ASSERT_TRUE(WriteAll(picture, "\xFF\xD8 new folder \xFF\xD9"));
             ASSERT_TRUE(WriteAll(page, "<p>new folder</p>"));
         }},
        {"whole folder removed", [&] { ASSERT_TRUE(QDir(Root()).removeRecursively()); }},
        {"whole folder back",
         [&] {
             ASSERT_TRUE(ov::InstallWebRootPages(Root()).isEmpty());
             ASSERT_TRUE(WriteAll(picture, "\xFF\xD8 folder back \xFF\xD9"));
             ASSERT_TRUE(WriteAll(page, "<p>folder back</p>"));
         }},
        {"folder swapped for a link to the old one",
         [&] {
             ASSERT_TRUE(QDir(Root()).removeRecursively());
             // The web root path becomes a link to the old folder, whose picture and page still
             // hold what they held before it was replaced.
             link(dir.filePath("WebRoot.old"), Root());
         }},
    };
    ov::RequestHandler kept(Root());
    const QList<QByteArray> requests{Get("/" + kPicture), Get("/t.htm")};
    for (const QByteArray& request : requests)
        Send(kept, request);
    // Exactly the two requested files are kept, so every change below meets files held in memory.
    ASSERT_EQ(kept.Files().KeptFiles(), 2);
    for (const Change& c : changes) {
        c.change();
        for (qsizetype i = 0; i < requests.size(); ++i) {
            const QByteArray sent = Send(kept, requests[i]);
            // Compared without WithoutTokens: the exact bytes of a fresh handler are required.
            EXPECT_EQ(sent, Uncached(requests[i])) << c.what << ": " << requests[i].data();
            // Asked again: now from what is kept, if it may be kept.
            EXPECT_EQ(Send(kept, requests[i]), sent) << c.what << ": " << requests[i].data();
        }
    }
}

// As the imaging library saves a picture: a complete file renamed into place.
void SaveByRenaming(const QString& path, const QByteArray& bytes) {
    // The file is complete under the .saving name before ::rename puts it in place, so no reader
    // sees part of it.
    ASSERT_TRUE(WriteAll(path + ".saving", bytes));
    ASSERT_EQ(::rename(QFile::encodeName(path + ".saving").constData(),
                       QFile::encodeName(path).constData()),
              0);
}

TEST_F(ResponseStoreTest, AFileTheProgramSavedIsKeptAsAFreshReadWouldKeepIt) {
    const struct {
        QByteArray name, bytes;
    } cases[] = {
        {kPicture, "\xFF\xD8 the new picture \xFF\xD9"},
        {"t.htm", "<p>#VidCap# $ip, saved</p>"},
        {"applet.class", "new class bytes"},
    };
    for (const auto& c : cases) {
        // A new handler per case, so only PictureSaved can make the file kept.
        ov::RequestHandler kept(Root());
        // The time-lapse rotation's link and rename, then the save: all of them already queued.
        ASSERT_TRUE(ov::RotatePictures(Root(), QStringLiteral("DedAzaZerImage"), 2));
        SaveByRenaming(File(c.name), c.bytes);
        // The file on disk and the bytes told match exactly, so the report gives nothing to
        // refuse.
        kept.PictureSaved(File(c.name), c.bytes);
        EXPECT_EQ(kept.Files().KeptFiles(), 1) << c.name.data();
        const QByteArray request = Get("/" + c.name);
        EXPECT_EQ(Send(kept, request), Uncached(request)) << c.name.data();
        // Still one after the queued rotation changes and the request: serving added no second
        // entry.
        EXPECT_EQ(kept.Files().KeptFiles(), 1) << c.name.data();
    }
}

TEST_F(ResponseStoreTest, AFileTheProgramSavedIsServedWithoutReadingIt) {
    ov::RequestHandler kept(Root());
    const QByteArray request = Get("/" + kPicture);
    Send(kept, request);
    // Kept from an ordinary read before the program saves over it.
    ASSERT_EQ(kept.Files().KeptFiles(), 1);
    const QByteArray onDisk = "\xFF\xD8 on a disk \xFF\xD9";
    SaveByRenaming(File(kPicture), onDisk);
    // The program's word for the bytes is taken (only their number is checked against the file):
    // bytes that differ from the file's show that serving them read nothing.
    const QByteArray told = "\xFF\xD8 in memory \xFF\xD9";
    ASSERT_EQ(told.size(), onDisk.size());
    kept.PictureSaved(File(kPicture), told);
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(Send(kept, request), Whole("image/jpeg", told)) << round;
    EXPECT_EQ(kept.Files().KeptFiles(), 1);

    // A change made by someone else afterwards is seen by the next request.
    const auto inPlace = [&](const QByteArray& bytes) {
        const int fd = ::open(QFile::encodeName(File(kPicture)).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
        ::close(fd);
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"written in place", [&] { inPlace("\xFF\xD8 in place, same size\xFF"); }},
        {"renamed over", [&] { SaveByRenaming(File(kPicture), "\xFF\xD8 renamed \xFF\xD9"); }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(File(kPicture))); }},
    };
    for (const auto& [what, change] : changes) {
        // Each round first restores the state above, file saved and told bytes served, so every
        // change starts from content the file does not hold.
        SaveByRenaming(File(kPicture), onDisk);
        kept.PictureSaved(File(kPicture), told);
        ASSERT_EQ(Send(kept, request), Whole("image/jpeg", told)) << what;
        change();
        // After the change the answer is a fresh read's (for the removed file, whatever a fresh
        // handler sends for a missing one) and never the told bytes again.
        EXPECT_EQ(Send(kept, request), Uncached(request)) << what;
        EXPECT_NE(Send(kept, request), Whole("image/jpeg", told)) << what;
    }
}

TEST_F(ResponseStoreTest, AFileTheProgramSavedThatCannotBeVouchedForIsReadByTheNextRequest) {
    ASSERT_TRUE(QDir(Root()).mkdir(QStringLiteral("sub")));
    const QByteArray bytes = "\xFF\xD8 saved \xFF\xD9";
    ASSERT_TRUE(WriteAll(File("sub/in.jpg"), bytes));
    ASSERT_TRUE(WriteAll(File("linked.jpg"), bytes));
    // A second name for linked.jpg outside the web root, through which its content can change
    // without any web-root name being touched.
    ASSERT_EQ(::link(QFile::encodeName(File("linked.jpg")).constData(),
                     QFile::encodeName(dir.filePath("second-name.jpg")).constData()),
              0);
    ASSERT_TRUE(WriteAll(File("target.jpg"), bytes));
    // A relative link inside the web root pointing at target.jpg.
    ASSERT_EQ(::symlink("target.jpg", QFile::encodeName(File("symlink.jpg")).constData()), 0);
    ASSERT_TRUE(WriteAll(dir.filePath("outside.jpg"), bytes));
    // Apart from the first case, whose file is longer than the told bytes, and the missing file,
    // every told value matches its file exactly; "spelled otherwise" even tells the picture's own
    // content, so the spelling alone must cause the refusal.
    const struct {
        const char* what;
        QString path;
        QByteArray told;
        QByteArray request;
    } cases[] = {
        {"size differs from the file", File(kPicture), bytes, Get("/" + kPicture)},
        {"in a folder of the web root", File("sub/in.jpg"), bytes, Get("/sub/in.jpg")},
        {"with a second link", File("linked.jpg"), bytes, Get("/linked.jpg")},
        {"a symbolic link", File("symlink.jpg"), bytes, Get("/symlink.jpg")},
        {"spelled otherwise", Root() + "/./" + kPicture, "\xFF\xD8 first picture \xFF\xD9",
         Get("/" + kPicture)},
        {"outside the web root", dir.filePath("outside.jpg"), bytes, Get("/../outside.jpg")},
        {"climbing out of the web root", Root() + "/../outside.jpg", bytes,
         Get("/../outside.jpg")},
        {"no such file", File("missing.jpg"), bytes, Get("/missing.jpg")},
    };
    for (const auto& c : cases) {
        ov::RequestHandler kept(Root());
        // Reported with no request before it, so a refused report leaves nothing kept and the next
        // request is read as a fresh handler reads it.
        kept.PictureSaved(c.path, c.told);
        EXPECT_EQ(kept.Files().KeptFiles(), 0) << c.what;
        EXPECT_EQ(Send(kept, c.request), Uncached(c.request)) << c.what;
    }
    // A file that was kept and is saved again with bytes that do not match is no longer kept.
    ov::RequestHandler kept(Root());
    const QByteArray request = Get("/" + kPicture);
    Send(kept, request);
    ASSERT_EQ(kept.Files().KeptFiles(), 1);
    SaveByRenaming(File(kPicture), "\xFF\xD8 the file as saved \xFF\xD9");
    // The told bytes are two shorter than the saved file, so the size check fails and the kept
    // entry is dropped rather than left stale.
    kept.PictureSaved(File(kPicture), "\xFF\xD8 not those bytes \xFF\xD9");
    EXPECT_EQ(kept.Files().KeptFiles(), 0);
    EXPECT_EQ(Send(kept, request), Uncached(request));
}

TEST_F(ResponseStoreTest, AnOverflowOfChangesFallsBackAndRecovers) {
    // The kernel's limit on queued inotify events; the loop below writes that many times.
    const QByteArray limit = ReadAll(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    const int queued = limit.trimmed().toInt();
    // An unreadable limit gives 0 from toInt; above 1 << 20, that is 1048576, the test skips
    // instead of looping that often.
    if (queued <= 0 || queued > 1 << 20)
        GTEST_SKIP() << "the queue's limit is unknown or too large: " << limit.data();
    ov::RequestHandler kept(Root());
    const QByteArray request = Get("/t.htm");
    Send(kept, request);
    // Sent twice so the page has been kept before the flood.
    Send(kept, request);
    ASSERT_GE(kept.Files().KeptFiles(), 1);

    // Changes to two other files in turn (the kernel merges repeats of one change), until the
    // queue has overflowed; the change to the page is then lost from the queue.
    const QByteArray names[] = {QFile::encodeName(File("a.txt")), QFile::encodeName(File("b.txt"))};
    for (int i = 0; i < queued; ++i) {
        // O_CREAT makes the two files on the first pass; every write is a change in the web root.
        const int fd = ::open(names[i % 2].constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    // Its own change event is lost to the overflow, so only the handler's response to the overflow
    // can make it seen.
    ASSERT_TRUE(WriteAll(File("t.htm"), "<p>changed while the queue was full</p>"));
    EXPECT_EQ(Send(kept, request), Uncached(request));
    EXPECT_TRUE(Send(kept, request).contains("changed while the queue was full"));
    // Watched again, the page is kept again.
    Send(kept, request);
    EXPECT_GE(kept.Files().KeptFiles(), 1);
    // A later write is seen through the renewed watch, as before the overflow.
    ASSERT_TRUE(WriteAll(File("t.htm"), "<p>and seen again</p>"));
    EXPECT_TRUE(Send(kept, request).contains("and seen again"));
}

TEST_F(ResponseStoreTest, MemoryStaysWithinItsBound) {
    // 1 MiB, 1048576 bytes, passed to the handler as its bound.
    constexpr qsizetype kCapacity = 1024 * 1024;
    // 200 files of about 20 KiB, some four times the bound in all, so many must be evicted.
    constexpr int kFiles = 200;
    const auto name = [](int i) { return "pic" + QByteArray::number(i) + ".jpg"; };
    const auto bytes = [](int i) { return QByteArray(20 * 1024, static_cast<char>('a' + i % 26)); };
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(WriteAll(File(name(i)), QByteArray::number(i) + bytes(i)));
    ov::RequestHandler kept(Root(), kCapacity);
    // The second pass asks again for files the first pass had to evict and still gets their exact
    // bytes.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_EQ(Send(kept, Get("/" + name(i))),
                      Whole("image/jpeg", QByteArray::number(i) + bytes(i)))
                << name(i).data();
            EXPECT_LE(kept.Files().KeptBytes(), kCapacity);
        }
    }
    // As many as fit are kept, and the bound counts their bytes.
    EXPECT_GE(kept.Files().KeptFiles(), kCapacity / (25 * 1024));
    EXPECT_LT(kept.Files().KeptFiles(), kFiles);
    // Each kept file counts at least its 20480 content bytes.
    EXPECT_GE(kept.Files().KeptBytes(), kept.Files().KeptFiles() * 20 * 1024);
    // A file larger than a share of the bound is served but not kept.
    const QByteArray large(kCapacity / 2, 'L');
    ASSERT_TRUE(WriteAll(File("large.jpg"), large));
    const qsizetype keptFiles = kept.Files().KeptFiles();
    EXPECT_EQ(Send(kept, Get("/large.jpg")), Whole("image/jpeg", large));
    EXPECT_EQ(kept.Files().KeptFiles(), keptFiles);
}

} // namespace
