// The server's life: start and stop, the pool of connection sockets, the time limit of a
// connection, port errors, and the viewer counts shown in the status text.

#include "EventLoop.h"
#include "ServerHarness.h"
#include "TestFiles.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ovtest::RawExchange;
using ovtest::WaitUntil;

// Counts the sockets from 1 to socks that exist and are not closed. Socket 0, the listener, is
// left out, and a null entry counts as idle.
int BusySockets(const ov::WebServer& server, int socks) {
    int busy = 0;
    for (int i = 1; i <= socks; ++i)
        if (server.Socket(i) && server.Socket(i)->State() != ov::AsyncSocket::sckClosed)
            ++busy;
    return busy;
}

// Connections start without waiting, and callers wait through BusySockets until the server sees
// them. The vector owns the clients, so they close when it is destroyed.
std::vector<std::unique_ptr<QTcpSocket>> ConnectMany(quint16 port, int count) {
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    return clients;
}

class ServerPoolTest : public ::testing::Test {
protected:
    QString Status() { return h.statusText; }
    ovtest::ServerHarness h;
};

TEST_F(ServerPoolTest, StartAndStop) {
    // The time limit defaults to 20 s, and the pool may grow to at least 256 sockets.
    EXPECT_EQ(h.server->ConnectionTimeout(), 20000);
    EXPECT_EQ(ov::WebServer::kConnectionTimeout_ms, 20000);
    EXPECT_GE(h.server->PoolCap(), 256);

    ASSERT_TRUE(h.Start());
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(h.port);
    EXPECT_EQ(h.server->State().url, url);
    EXPECT_EQ(h.shownState.url, url);
    // A start creates listener 0 and three closed connection sockets, with nothing at index 4.
    EXPECT_EQ(h.server->State().connectionSockets, 3);
    EXPECT_EQ(h.server->Socket(0)->State(), ov::AsyncSocket::sckListening);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(h.server->Socket(i)->State(), ov::AsyncSocket::sckClosed);
    EXPECT_EQ(h.server->Socket(4), nullptr);
    EXPECT_TRUE(h.serverStatusTimer.isActive());
    EXPECT_TRUE(h.viewerSweepTimer.isActive());
    // The window is told: it disables the port field and shows the stop button.
    EXPECT_TRUE(h.shownState.running);
    // The start time comes from the harness clock.
    EXPECT_EQ(h.server->State().started, h.now);
    EXPECT_TRUE(Status().startsWith("Server: RUNNING\r\n URL: " + url + "\r\n Started: "));
    EXPECT_TRUE(Status().endsWith("\r\nViewers Current: 0\r\nViewers Total: 0\r\n\r\n"
                                  "Current Connections: 0"));

    // Starting again changes nothing.
    h.server->StartServer(QString::number(h.port));
    EXPECT_TRUE(h.server->State().running);
    EXPECT_EQ(h.server->Socket(0)->State(), ov::AsyncSocket::sckListening);

    // Six idle connections grow the pool to 7 (the fourth and the sixth find every socket
    // busy, and each is served on the first of two new ones); then stop.
    auto clients = ConnectMany(h.port, 6);
    // Tracing six clients: the first three take sockets 1 to 3. The fourth finds all busy, so the
    // pool grows to 5 and it takes 4; the fifth takes 5. The sixth grows the pool to 7 and takes
    // 6, which leaves 7 closed.
    ASSERT_TRUE(WaitUntil([&] { return BusySockets(*h.server, 7) == 6; }));
    EXPECT_EQ(h.server->State().connectionSockets, 7);
    EXPECT_EQ(h.shownState.connectionSockets, 7);
    EXPECT_EQ(h.server->Socket(7)->State(), ov::AsyncSocket::sckClosed);
    // The explicit call refreshes the status text without waiting for its timer.
    h.server->UpdateServerStatus();
    EXPECT_TRUE(Status().endsWith("Current Connections: 6"));

    // After the stop the state still reports 7 sockets, but the connection sockets are gone, so
    // Socket(1) is null.
    h.server->StopServer();
    EXPECT_FALSE(h.server->State().running);
    EXPECT_EQ(h.server->State().connectionSockets, 7);
    EXPECT_EQ(h.server->Socket(1), nullptr);
    EXPECT_EQ(h.server->Socket(0)->State(), ov::AsyncSocket::sckClosed);
    EXPECT_FALSE(h.serverStatusTimer.isActive());
    EXPECT_FALSE(h.viewerSweepTimer.isActive());
    // The window is told: it enables the port field and shows the start button.
    EXPECT_FALSE(h.shownState.running);
    EXPECT_TRUE(h.server->State().url.isEmpty());
    EXPECT_TRUE(Status().startsWith("Server: STOPPED\r\n"));
    EXPECT_TRUE(Status().endsWith("Current Connections: 0"));
    // Every client must see its connection closed by the stop.
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& c : clients)
            if (c->state() != QAbstractSocket::UnconnectedState)
                return false;
        return true;
    }));
    // Once the listener is closed, a new connection is refused.
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, h.port);
    EXPECT_TRUE(WaitUntil([&] { return refused.state() == QAbstractSocket::UnconnectedState; }));

    // A restart begins again with three connection sockets.
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(h.server->State().connectionSockets, 3);
    EXPECT_EQ(h.server->Socket(4), nullptr);
}

TEST_F(ServerPoolTest, NoConnectionOutlivesItsTimeLimit) {
    // With a 300 ms limit, a silent client, one sending a byte every 50 ms, and one with an
    // unfinished header must all be cut off, the last one without any answer.
    h.server->SetConnectionTimeout(300);
    ASSERT_TRUE(h.Start());

    // Silent, trickling (traffic does not restart the count) and half a request.
    QTcpSocket silent;
    QTcpSocket trickle;
    QTcpSocket partial;
    for (QTcpSocket* s : {&silent, &trickle, &partial})
        s->connectToHost(QHostAddress::LocalHost, h.port);
    ASSERT_TRUE(WaitUntil([&] { return BusySockets(*h.server, 3) == 3; }));
    partial.write("GET /index.htm HTTP/1.0\r\nHost: x\r\n");
    QTimer drip;
    // A byte every 50 ms would keep the connection open forever if data restarted the count.
    QObject::connect(&drip, &QTimer::timeout, [&] { trickle.write("X"); });
    drip.start(50);

    EXPECT_TRUE(WaitUntil([&] {
        return silent.state() == QAbstractSocket::UnconnectedState &&
               trickle.state() == QAbstractSocket::UnconnectedState &&
               partial.state() == QAbstractSocket::UnconnectedState;
    }));
    drip.stop();
    EXPECT_EQ(partial.readAll(), "");
    // All three pool sockets are closed again afterwards.
    EXPECT_EQ(BusySockets(*h.server, 3), 0);
}

TEST_F(ServerPoolTest, FiftySimultaneousConnectionsAreAllServed) {
    ASSERT_TRUE(h.Start());
    constexpr int kClients = 50;
    // Fifty clients connect before any of them sends, so the pool must grow to at least fifty
    // sockets, and each client then gets the same full response.
    auto clients = ConnectMany(h.port, kClients);
    const auto socks = [&] { return h.server->State().connectionSockets; };
    ASSERT_TRUE(WaitUntil([&] { return BusySockets(*h.server, socks()) == kClients; }))
        << "busy: " << BusySockets(*h.server, socks());
    EXPECT_GE(socks(), kClients);

    std::vector<QByteArray> received(kClients);
    for (int i = 0; i < kClients; ++i) {
        // readyRead gathers data as it arrives, and the readAll after the close picks up anything
        // still unread.
        QObject::connect(clients[i].get(), &QTcpSocket::readyRead,
                         [&, i] { received[i] += clients[i]->readAll(); });
        clients[i]->write("GET /404.htm HTTP/1.0\r\n\r\n");
    }
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& c : clients)
            if (c->state() != QAbstractSocket::UnconnectedState)
                return false;
        return true;
    }));
    // The reference answer comes from a fresh connection after the fifty are done, so each of them
    // is compared with a response the server gave to a lone client.
    const QByteArray expected = RawExchange(h.port, {"GET /404.htm HTTP/1.0\r\n\r\n"});
    ASSERT_TRUE(expected.startsWith("HTTP/1.0 200 OK\r\n"));
    for (int i = 0; i < kClients; ++i) {
        received[i] += clients[i]->readAll();
        EXPECT_EQ(received[i], expected) << "client " << i;
    }
}

TEST_F(ServerPoolTest, ConnectionsPastTheCapAreClosedAtOnce) {
    // With the cap at 3 and three idle clients holding every socket, a fourth connection is closed
    // at once instead of growing the pool.
    h.server->SetPoolCap(3);
    ASSERT_TRUE(h.Start());
    auto clients = ConnectMany(h.port, 3);
    ASSERT_TRUE(WaitUntil([&] { return BusySockets(*h.server, 3) == 3; }));

    QTcpSocket surplus;
    surplus.connectToHost(QHostAddress::LocalHost, h.port);
    // Closed long before the 20-second limit could have ended it.
    EXPECT_TRUE(
        WaitUntil([&] { return surplus.state() == QAbstractSocket::UnconnectedState; }, 5000));
    // The pool has not grown past the cap.
    EXPECT_EQ(h.server->State().connectionSockets, 3);

    // The three accepted ones are still served.
    QByteArray answer;
    QObject::connect(clients[0].get(), &QTcpSocket::readyRead,
                     [&] { answer += clients[0]->readAll(); });
    clients[0]->write("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(
        WaitUntil([&] { return clients[0]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK\r\n"));
}

TEST_F(ServerPoolTest, PortInUseIsReportedAndTheServerStaysStopped) {
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    // A port held by another listener gives a message that names the port, and the server stays
    // stopped. Once the port is freed, the same start succeeds.
    h.server->StartServer(QString::number(other.serverPort()));
    EXPECT_EQ(h.messages.titles, QStringList{"TCP/IP Port Error"});
    EXPECT_EQ(h.messages.texts, QStringList{QStringLiteral("The Server Port %1 is in use. Please "
                                                           "try a higher port number.")
                                                .arg(other.serverPort())});
    EXPECT_FALSE(h.server->State().running);
    EXPECT_FALSE(h.shownState.running); // the window shows the start button
    EXPECT_TRUE(h.server->State().url.isEmpty());
    EXPECT_TRUE(Status().startsWith("Server: STOPPED"));

    // Once the port is free the same start succeeds.
    const QString port = QString::number(other.serverPort());
    other.close();
    h.server->StartServer(port);
    EXPECT_TRUE(h.server->State().running);
}

TEST_F(ServerPoolTest, PortTextsThatAreNoPortAreRefused) {
    // The empty text, letters, 0, values above 65535, a negative number, trailing letters, an
    // inner space, an overflowing number, and digits of another script must all be refused with
    // the port error and no listener.
    for (const char* text : {"", "abc", "0", "65536", "-1", "80a", "8 0", "99999999999", "٨٠"}) {
        h.messages.titles.clear();
        h.server->StartServer(QString::fromUtf8(text));
        EXPECT_EQ(h.messages.titles, QStringList{"TCP/IP Port Error"}) << text;
        EXPECT_FALSE(h.server->State().running) << text;
        EXPECT_EQ(h.server->Socket(0)->State(), ov::AsyncSocket::sckClosed) << text;
    }
}

TEST_F(ServerPoolTest, OtherListenFailuresAreReportedWithTheirReason) {
    // A listen failure other than a port in use gives a message that starts with the port and adds
    // a non-empty reason.
    h.server->SetListenAddress(QHostAddress("192.0.2.1")); // no address of this machine
    h.server->StartServer("8080");
    ASSERT_EQ(h.messages.titles, QStringList{"TCP/IP Port Error"});
    EXPECT_TRUE(h.messages.texts[0].startsWith("The Server Port 8080 cannot be opened: "));
    EXPECT_GT(h.messages.texts[0].size(),
              QString("The Server Port 8080 cannot be opened: ").size());
    EXPECT_FALSE(h.server->State().running);
}

TEST_F(ServerPoolTest, ViewersAreCountedByPictureAndTimedOut) {
    // Viewers are counted per client address when a picture is served, and the harness clock
    // drives their timeout.
    ASSERT_TRUE(ovtest::WriteAll(h.WebRootFile("DedAzaZerImage1.jpg"), "jpeg"));
    ASSERT_TRUE(h.Start());
    const QByteArray picture = "GET /DedAzaZerImage1.jpg HTTP/1.0\r\n\r\n";

    RawExchange(h.port, {"GET /index.htm HTTP/1.0\r\n\r\n"});
    EXPECT_EQ(h.server->ViewersTotal(), 0);
    RawExchange(h.port, {picture});
    RawExchange(h.port, {picture});
    // Two picture requests from one address count a single viewer.
    EXPECT_EQ(h.server->ViewersCurrent(), 1);
    EXPECT_EQ(h.server->ViewersTotal(), 1);
    h.now = h.now.addSecs(20);
    RawExchange(h.port, {picture}, 0, QHostAddress("127.0.0.2"));
    EXPECT_EQ(h.server->ViewersCurrent(), 2);
    EXPECT_EQ(h.server->ViewersTotal(), 2);
    EXPECT_TRUE(h.server->WebCamViewers().startsWith("127.0.0.1,"));
    EXPECT_TRUE(h.server->WebCamViewers().contains(";127.0.0.2,"));

    // The sweep runs on the window's timer; 127.0.0.1 was last seen 31 seconds ago.
    h.now = h.now.addSecs(11);
    h.viewerSweepTimer.setInterval(10);
    ASSERT_TRUE(WaitUntil([&] { return h.server->ViewersCurrent() == 1; }));
    EXPECT_FALSE(h.server->WebCamViewers().contains("127.0.0.1,"));
    h.server->UpdateServerStatus();
    EXPECT_TRUE(Status().contains("\r\nViewers Current: 1\r\nViewers Total: 2\r\n"));

    // A picture request that the viewer password turns into the viewer page counts nobody.
    h.host.values.passwords.view = "pw";
    RawExchange(h.port, {picture}, 0, QHostAddress("127.0.0.3"));
    EXPECT_EQ(h.server->ViewersTotal(), 2);

    // Stop: nobody is watching; the total stays, also across the next start.
    h.server->StopServer();
    // Stopping clears the current viewers and their list.
    EXPECT_EQ(h.server->ViewersCurrent(), 0);
    EXPECT_EQ(h.server->WebCamViewers(), "");
    ASSERT_TRUE(h.Start());
    // The total survives the restart.
    EXPECT_EQ(h.server->ViewersTotal(), 2);
    EXPECT_TRUE(Status().contains("Viewers Total: 2"));
}

} // namespace
