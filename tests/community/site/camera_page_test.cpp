// A member's camera page in headless Chromium over the real site on 127.0.0.1: the picture that
// was uploaded is shown, a new upload replaces it, the line under it says the picture is live,
// and it turns to "No new picture since" once uploads stop; a phone's width needs no sideways
// scrolling.
#include "CommunitySite.h"
#include "DevToolsBrowser.h"
#include "EventLoop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ovtest::CommunitySite;
using ovtest::SiteClient;

bool Upload(const CommunitySite& site, const QString& folder, int shade) {
    return SiteClient(site.Host())
               .Post(QStringLiteral("/WebCamUpload.asp?VF=%1&WCR=1").arg(folder),
                     ovtest::ProgramBody(ovtest::Jpeg(shade)),
                     QByteArrayLiteral("multipart/mixed; boundary=BOUNDARY"))
               .status == 200;
}

QString Text(ovtest::DevToolsBrowser& browser, const QString& expression) {
    return browser.Evaluate(expression).toString();
}

// The red of the picture's middle as the page shows it (the pictures are filled with one colour
// whose red is the shade they were made with).
int ShownRed(ovtest::DevToolsBrowser& browser) {
    return browser
        .Evaluate(QStringLiteral(
            "(() => { const img = document.querySelector('img[data-live]');"
            " if (!img.complete || !img.naturalWidth) return -1;"
            " const c = document.createElement('canvas'); c.width = img.naturalWidth;"
            " c.height = img.naturalHeight; const g = c.getContext('2d'); g.drawImage(img, 0, 0);"
            " return g.getImageData(c.width / 2, c.height / 2, 1, 1).data[0]; })()"))
        .toInt(-1);
}

TEST(CameraPage, ShowsEachNewPictureAndSaysWhenTheyStop) {
    QTemporaryDir data;
    CommunitySite site(data.path());
    ASSERT_TRUE(site.Start()) << site.Log().toStdString();
    SiteClient ann(site.Host());
    ASSERT_TRUE(ann.SignUp(QStringLiteral("ann"), QStringLiteral("correct horse battery")));
    const QString folder = ann.Folder();
    ASSERT_TRUE(Upload(site, folder, 20));

    QTemporaryDir profile;
    ovtest::DevToolsBrowser browser(profile.path(), 390, 844);
    if (!browser.Started())
        GTEST_SKIP() << "headless Chromium did not start";
    ASSERT_TRUE(browser.Open(QStringLiteral("http://%1/cam/ann").arg(site.Host())));
    const QString note = QStringLiteral("document.querySelector('.stale').textContent");

    EXPECT_TRUE(ovtest::WaitUntil([&] { return qAbs(ShownRed(browser) - 20) < 12; }, 10000))
        << ShownRed(browser);
    EXPECT_TRUE(ovtest::WaitUntil(
        [&] { return Text(browser, note).startsWith(QStringLiteral("Live: new picture at ")); },
        10000))
        << Text(browser, note).toStdString();
    EXPECT_LE(browser.Evaluate(QStringLiteral("document.documentElement.scrollWidth")).toInt(),
              390);

    ASSERT_TRUE(Upload(site, folder, 220));
    EXPECT_TRUE(ovtest::WaitUntil([&] { return qAbs(ShownRed(browser) - 220) < 12; }, 10000))
        << ShownRed(browser);

    // No more uploads: the page says since when nothing new came, and keeps the last picture.
    EXPECT_TRUE(ovtest::WaitUntil(
        [&] { return Text(browser, note).startsWith(QStringLiteral("No new picture since ")); },
        30000))
        << Text(browser, note).toStdString();
    EXPECT_LT(qAbs(ShownRed(browser) - 220), 12);
}

} // namespace
