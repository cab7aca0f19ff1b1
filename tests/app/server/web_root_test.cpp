/*
 * Checks how the web root is filled and served. InstallWebRootPages copies each page named by
 * ShippedPageNames from the :/webroot/ resources into a folder, creating the folder, keeping
 * non-empty pages already there and returning the names it could not write. ResolveRequestPath
 * maps a request to a name relative to the root and answers 404.htm for anything that is not a
 * regular file inside the resolved root. WebRoot::Open opens such a file afresh on each call. A
 * FileSizeLimit of zero bytes makes every write fail as on a full disk.
 */
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "server/RequestHandler.h"
#include "server/WebRootFile.h"
#include "server/WebRootPages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ovtest::ReadAll;
using ovtest::WriteAll;

TEST(WebRootPages, WritesMissingPagesAndKeepsTheUsersOwn) {
    QTemporaryDir dir;
    const QString root = dir.filePath("WebRoot");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(WriteAll(root + "/index.htm", "my own page"));

    // An empty list means nothing failed; the user's non-empty index.htm is left as it was.
    EXPECT_EQ(ov::InstallWebRootPages(root), QStringList());
    EXPECT_EQ(ReadAll(root + "/index.htm"), "my own page");
    for (const QString& name : ov::ShippedPageNames()) {
        if (name == "index.htm")
            continue;
        const QByteArray shipped = ReadAll(":/webroot/" + name);
        // Two failed reads would compare equal, so a shipped page must not read as empty.
        ASSERT_FALSE(shipped.isEmpty()) << name.toStdString();
        EXPECT_EQ(ReadAll(root + "/" + name), shipped) << name.toStdString();
        // Installed pages must stay writable so the user can edit them.
        EXPECT_TRUE(QFileInfo(root + "/" + name).isWritable()) << name.toStdString();
    }

    // A second run changes nothing; a deleted page comes back.
    ASSERT_TRUE(QFile::remove(root + "/404.htm"));
    // The second run writes only the removed page and still reports no failure.
    EXPECT_EQ(ov::InstallWebRootPages(root), QStringList());
    EXPECT_EQ(ReadAll(root + "/404.htm"), ReadAll(":/webroot/404.htm"));
    EXPECT_EQ(ReadAll(root + "/index.htm"), "my own page");
}

// A disk that fills up while the pages are written leaves no empty page behind, and a page that
// an earlier run left empty is written again; a page the user edited stays.
TEST(WebRootPages, AFullDiskLeavesNoEmptyPageAndEmptyPagesAreReplaced) {
    QTemporaryDir dir;
    const QString root = dir.filePath("WebRoot");
    ASSERT_TRUE(QDir().mkpath(root));
    {
        FileSizeLimit full(0);
        // Under the zero limit every write fails, so the whole list comes back; the loop below
        // checks that no failed page is left behind as a file at all.
        EXPECT_EQ(ov::InstallWebRootPages(root), ov::ShippedPageNames());
    }
    for (const QString& name : ov::ShippedPageNames())
        EXPECT_FALSE(QFileInfo::exists(root + "/" + name)) << name.toStdString();

    // An empty page counts as one a failed run left and is replaced; a page with content counts as
    // the user's and stays.
    ASSERT_TRUE(WriteAll(root + "/index.htm", ""));
    ASSERT_TRUE(WriteAll(root + "/help.htm", "my own help"));
    EXPECT_EQ(ov::InstallWebRootPages(root), QStringList());
    EXPECT_EQ(ReadAll(root + "/index.htm"), ReadAll(":/webroot/index.htm"));
    EXPECT_EQ(ReadAll(root + "/help.htm"), "my own help");
}

TEST(WebRootPages, CreatesTheFolderAndReportsWhatCannotBeWritten) {
    QTemporaryDir dir;
    // Missing parent folders are created along the way.
    EXPECT_EQ(ov::InstallWebRootPages(dir.filePath("a/WebRoot")), QStringList());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("a/WebRoot/help.htm")));

    ASSERT_TRUE(WriteAll(dir.filePath("plainfile"), "x"));
    // A plain file in the path makes the folder impossible, so every page is reported.
    EXPECT_EQ(ov::InstallWebRootPages(dir.filePath("plainfile/WebRoot")), ov::ShippedPageNames());
}

TEST(WebRootPages, PagesCarryThePlaceholdersAndTheFieldsTheServerReads) {
    const struct {
        const char* page;
        std::vector<const char*> texts;
    } cases[] = {
        {"index.htm",
         {"<script type=\"text/x-applet-frames\" id=\"applet-frames\">\n#AppletFramesInsert#\n",
          "#VidCap#", "#WebCamWelcomeMessage#", "#WCSpeed#", "DOMParser", "'t=' + Date.now()"}},
        {"ViewPassword.htm", {"<form method=\"post\" action=\"index.htm\">", "name=\"VP\""}},
        {"AdminPassword.htm",
         {"<form method=\"post\" action=\"AdminDedAzaZer.htm\">", "name=\"AP\""}},
        {"AdminDedAzaZer.htm",
         {"name=\"WCBC\" value=\"start\"", "name=\"WCBC\" value=\"pause\"",
          "name=\"WCBC\" value=\"stop\"", "name=\"WCQ\" value=\"h\"", "name=\"WCQ\" value=\"l\"",
          "name=\"TS\" value=\"on\"", "name=\"TS\" value=\"off\"",
          "name=\"VidCap\" value=\"#VidCap#\"", "name=\"VidCapChange\"",
          "name=\"WCSpeed\" value=\"#WCSpeed#\"", "name=\"WCSpeedChange\"", "name=\"VP1\"",
          "name=\"VP2\"", "name=\"VPChange\"", "name=\"WebCam\">#WebCamList#</select>",
          "name=\"WebCamChange\"", "name=\"WCWelcomeMessage\">#WebCamWelcomeMessage#</textarea>",
          "name=\"WCWelcomeMessageChange\"", "#VP#"}},
        {"404.htm", {"href=\"index.htm\""}},
        {"help.htm", {"AdminDedAzaZer.htm"}},
    };
    for (const auto& c : cases) {
        const QByteArray page = ReadAll(QString(":/webroot/") + c.page);
        EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\n<html lang=\"en\">")) << c.page;
        EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">")) << c.page;
        EXPECT_TRUE(page.contains("name=\"viewport\"")) << c.page;
        EXPECT_TRUE(page.contains("color-scheme: dark")) << c.page;
        // A count of exactly one rules out a missing or a repeated closing tag.
        EXPECT_EQ(page.count("</body>"), 1) << c.page;
        for (const char* text : c.texts)
            EXPECT_TRUE(page.contains(text)) << c.page << ": " << text;
    }
}

class ResolveRequestPathTest : public ::testing::Test {
protected:
    // The root gets index.htm and sub/page.htm, and secret.txt lies beside it. Three links are
    // made inside the root: one to secret.txt, one to the temporary folder above the root, and one
    // to a page inside.
    void SetUp() override {
        root = dir.filePath("WebRoot");
        ASSERT_TRUE(QDir().mkpath(root + "/sub"));
        ASSERT_TRUE(WriteAll(root + "/index.htm", "i"));
        ASSERT_TRUE(WriteAll(root + "/sub/page.htm", "p"));
        ASSERT_TRUE(WriteAll(dir.filePath("secret.txt"), "s"));
        ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), root + "/outside.txt"));
        ASSERT_TRUE(QFile::link(dir.path(), root + "/up"));
        ASSERT_TRUE(QFile::link(root + "/sub/page.htm", root + "/inside.htm"));
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(ResolveRequestPathTest, ServesOnlyRegularFilesInsideTheWebRoot) {
    // Results are names relative to the root, so a link that stays inside is answered with its
    // target's name. 404.htm answers everything else: paths with .. even when they would end
    // inside, their backslash forms, C:/, an embedded NUL, an absolute path to a file outside, and
    // links that lead out. up/WebRoot/index.htm passes through a link that leaves the root, yet it
    // is served because its resolved file lies inside.
    const std::pair<QString, const char*> cases[] = {
        {"", "index.htm"},
        {"/", "index.htm"},
        {"index.htm", "index.htm"},
        {"sub/page.htm", "sub/page.htm"},
        {"./sub//page.htm", "sub/page.htm"}, // known by its one resolved name
        {"inside.htm", "sub/page.htm"},      // a link that stays inside
        {"nothere.htm", "404.htm"},
        {"sub", "404.htm"}, // a folder
        {"../secret.txt", "404.htm"},
        {"sub/../index.htm", "404.htm"},
        {"..", "404.htm"},
        {"C:/secret.txt", "404.htm"},
        {"sub\\..\\..\\secret.txt", "404.htm"},
        {"..\\secret.txt", "404.htm"},
        {QString("index.htm") + QChar(0) + ".jpg", "404.htm"},
        {"outside.txt", "404.htm"},
        {"up/secret.txt", "404.htm"},
        {"up/WebRoot/index.htm", "index.htm"}, // resolves back inside
        {dir.filePath("secret.txt"), "404.htm"},
    };
    for (const auto& [request, served] : cases)
        EXPECT_EQ(ov::ResolveRequestPath(root, request), QString(served)) << request.toStdString();
}

} // namespace

namespace {

// One WebRoot object is kept across the swap. Open resolves the root again on each call, so it
// reads from wherever the folder path now leads, and the checks at the end show that links and ..
// still cannot leave that new root.
TEST(WebRoot, FollowsAFolderThatWasReplacedButNeverLeavesIt) {
    QTemporaryDir dir;
    const QString root = dir.filePath("WebRoot");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
    ASSERT_TRUE(WriteAll(root + "/a.htm", "first"));
    ASSERT_TRUE(WriteAll(dir.filePath("elsewhere/a.htm"), "second"));
    ASSERT_TRUE(WriteAll(dir.filePath("secret.txt"), "s"));

    ov::WebRoot webRoot(root);
    QByteArray content;
    ov::WebRootFile file = webRoot.Open("a.htm");
    ASSERT_TRUE(file.ReadAll(content));
    EXPECT_EQ(content, "first");

    // The folder becomes a link to another one: that one is now the web root.
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), root));
    file = webRoot.Open("a.htm");
    ASSERT_TRUE(file.ReadAll(content));
    EXPECT_EQ(content, "second");

    // This link sits in the new root but points outside it.
    ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), dir.filePath("elsewhere/out.txt")));
    EXPECT_FALSE(webRoot.Open("out.txt").IsOpen());
    EXPECT_FALSE(webRoot.Open("../secret.txt").IsOpen());
    EXPECT_FALSE(webRoot.Open("missing.htm").IsOpen());
}

} // namespace
