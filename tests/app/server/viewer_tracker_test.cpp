/*
 * Checks a tracker that counts viewers by address: Track records each address with its latest
 * request moment, TimeOut drops entries more than thirty seconds old, and Clear empties the list
 * but keeps the total. The tests pass explicit moments, so no clock is involved. The last test
 * checks the status text built from a ServerStatus.
 */
#include "server/ViewerTracker.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2026, 5, 1), QTime(12, 0, 0));

TEST(ViewerTracker, CountsAddressesNotRequests) {
    ov::ViewerTracker viewers;
    viewers.Track("10.0.0.1", kStart);
    viewers.Track("10.0.0.1", kStart.addSecs(1));
    EXPECT_EQ(viewers.ViewersCurrent(), 1);
    EXPECT_EQ(viewers.ViewersTotal(), 1);
    viewers.Track("10.0.0.12", kStart.addSecs(2));
    EXPECT_EQ(viewers.ViewersCurrent(), 2);
    EXPECT_EQ(viewers.ViewersTotal(), 2);
    // A request from 10.0.0.1 refreshes only its own entry.
    viewers.Track("10.0.0.1", kStart.addSecs(5));
    // Entries read address, comma, moment to the second, semicolon; only the first address's
    // moment moved.
    EXPECT_EQ(viewers.WebCamViewers(),
              "10.0.0.1,2026-05-01 12:00:05;10.0.0.12,2026-05-01 12:00:02;");
}

TEST(ViewerTracker, ViewersLeaveThirtySecondsAfterTheirLastPicture) {
    ov::ViewerTracker viewers;
    viewers.Track("10.0.0.1", kStart);
    viewers.Track("10.0.0.2", kStart.addSecs(10));
    viewers.TimeOut(kStart.addSecs(30)); // exactly 30 seconds: still watching
    EXPECT_EQ(viewers.ViewersCurrent(), 2);
    // The first address, last seen at 0 s, is now 31 s old and leaves; the second is only 21 s old
    // and stays.
    viewers.TimeOut(kStart.addSecs(31));
    EXPECT_EQ(viewers.ViewersCurrent(), 1);
    EXPECT_EQ(viewers.WebCamViewers(), "10.0.0.2,2026-05-01 12:00:10;");
    viewers.TimeOut(kStart.addSecs(60));
    EXPECT_EQ(viewers.ViewersCurrent(), 0);
    EXPECT_EQ(viewers.WebCamViewers(), "");
    // Coming back after a minute counts again.
    viewers.Track("10.0.0.1", kStart.addSecs(90));
    EXPECT_EQ(viewers.ViewersCurrent(), 1);
    // Two first arrivals plus this return: an address that timed out counts again.
    EXPECT_EQ(viewers.ViewersTotal(), 3);
}

TEST(ViewerTracker, MomentsAreKeptToTheSecond) {
    ov::ViewerTracker viewers;
    // Moments are cut to whole seconds, so this one is stored as the start itself; at 30.5 s it is
    // over the limit, whereas a kept 0.9 s would leave it 29.6 s old.
    viewers.Track("10.0.0.1", kStart.addMSecs(900));
    viewers.TimeOut(kStart.addSecs(30).addMSecs(500)); // 30.5 s after the stored 12:00:00
    EXPECT_EQ(viewers.ViewersCurrent(), 0);
}

TEST(ViewerTracker, StopClearsTheListButNotTheTotal) {
    ov::ViewerTracker viewers;
    viewers.Track("10.0.0.1", kStart);
    viewers.Track("10.0.0.2", kStart);
    viewers.Clear();
    EXPECT_EQ(viewers.ViewersCurrent(), 0);
    EXPECT_EQ(viewers.ViewersTotal(), 2);
    EXPECT_EQ(viewers.WebCamViewers(), "");
}

TEST(ServerStatusText, EightLines) {
    ov::ServerStatus status{true, "192.168.1.5", 8080, kStart, 2, 5, 1};
    // The start time is written as the desktop writes dates.
    const QString started = QLocale().toString(kStart, QLocale::ShortFormat);
    ASSERT_FALSE(started.isEmpty());
    EXPECT_EQ(ov::ServerStatusText(status),
              "Server: RUNNING\r\n URL: http://192.168.1.5:8080\r\n Started: " + started +
                  "\r\n\r\nViewers Current: 2\r\nViewers Total: 5\r\n\r\nCurrent Connections: 1");

    // Port 80 and port 0 both leave the port out of the URL.
    status.port = 80;
    EXPECT_TRUE(ov::ServerStatusText(status).contains("\r\n URL: http://192.168.1.5\r\n"));
    status.port = 0;
    EXPECT_TRUE(ov::ServerStatusText(status).contains("\r\n URL: http://192.168.1.5\r\n"));

    const ov::ServerStatus stopped{false, "192.168.1.5", 0, QDateTime(), 0, 5, 0};
    EXPECT_EQ(ov::ServerStatusText(stopped),
              "Server: STOPPED\r\n URL: http://192.168.1.5\r\n Started: \r\n"
              "\r\nViewers Current: 0\r\nViewers Total: 5\r\n\r\nCurrent Connections: 0");
}

} // namespace
