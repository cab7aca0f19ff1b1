// The socket component on its own, as both the web server and the FTP client use it: state
// numbers, events carrying the socket's index, accepting a request on another socket or on the
// listening one itself, and the error numbers.

#include "net/AsyncSocket.h"

#include "EventLoop.h"
#include "ServerHarness.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using ov::AsyncSocket;
using ovtest::WaitUntil;

// The indexes (and error numbers) that a socket's events carried, in order.
struct Events {
    // One lambda per signal appends to the lists below while the event loop runs, so a test reads
    // them only after a WaitUntil has let events through.
    explicit Events(AsyncSocket& socket) {
        // The pending connection's id is dropped here; only the index is recorded.
        QObject::connect(&socket, &AsyncSocket::ConnectionRequest,
                         [this](int i, qintptr) { requests << i; });
        QObject::connect(&socket, &AsyncSocket::DataArrival,
                         [this](int i, qint64) { arrivals << i; });
        QObject::connect(&socket, &AsyncSocket::SendComplete, [this](int i) { sent << i; });
        QObject::connect(&socket, &AsyncSocket::PeerClosed, [this](int i) { closed << i; });
        // Each error is kept as an {index, number} pair so a whole sequence compares in one
        // EXPECT_EQ; its text sits at the same position in errorTexts.
        QObject::connect(&socket, &AsyncSocket::Error, [this](int i, int number, QString text) {
            errors << QList<int>{i, number};
            errorTexts << text;
        });
    }
    // Every entry is the index the socket was constructed with, once per event, so {5} means
    // exactly one event from the socket built with index 5.
    QList<int> requests, arrivals, sent, closed;
    QList<QList<int>> errors;
    QStringList errorTexts;
};

// A listening socket on a free port of 127.0.0.1.
void Listen(AsyncSocket& listener) {
    // Port 0 lets the system pick any free port, and LocalPort() then reports the chosen one,
    // hence the check that it is above zero.
    listener.SetBindAddress(QHostAddress::LocalHost);
    listener.SetLocalPort(0);
    // Listen() returns an empty optional on success and the error otherwise.
    ASSERT_FALSE(listener.Listen().has_value());
    ASSERT_EQ(listener.State(), AsyncSocket::sckListening);
    ASSERT_GT(listener.LocalPort(), 0u);
}

// Connect() only starts the attempt; callers poll the states through WaitUntil.
void ConnectTo(AsyncSocket& client, const AsyncSocket& listener) {
    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(listener.LocalPort());
    client.Connect();
}

// The listener (index 0) passes each request's id to a separate socket (index 3) through Accept,
// so events of the accepted connection carry 3, not 0, and the client's carry 5.
TEST(AsyncSocket, AConversationWithIndexedEvents) {
    AsyncSocket listener(0);
    AsyncSocket server(3);
    AsyncSocket client(5);
    Listen(listener);
    QObject::connect(&listener, &AsyncSocket::ConnectionRequest, [&](int index, qintptr id) {
        EXPECT_EQ(index, 0);
        EXPECT_TRUE(server.Accept(id));
    });
    Events serverEvents(server);
    Events clientEvents(client);

    ConnectTo(client, listener);
    // Even before the event loop runs, Connect() has already moved the client out of sckClosed.
    EXPECT_NE(client.State(), AsyncSocket::sckClosed);
    ASSERT_TRUE(WaitUntil([&] {
        return client.State() == AsyncSocket::sckConnected &&
               server.State() == AsyncSocket::sckConnected;
    }));
    // After Accept, the accepted socket reports the addresses of the connection it took over.
    EXPECT_EQ(server.RemoteHostIP(), "127.0.0.1");
    EXPECT_EQ(server.LocalIP(), "127.0.0.1");

    client.SendData("hello");
    // SendComplete on the client and DataArrival on the server come independently, so the test
    // waits for both before checking either.
    ASSERT_TRUE(
        WaitUntil([&] { return !clientEvents.sent.isEmpty() && !serverEvents.arrivals.isEmpty(); }));
    EXPECT_EQ(clientEvents.sent, QList<int>{5});
    // Only the first arrival is checked, since the data may come in more than one event.
    EXPECT_EQ(serverEvents.arrivals.first(), 3);
    EXPECT_EQ(server.GetData(), "hello");

    // The server closes: the client's socket reports it and stays busy until closed itself.
    server.Close();
    EXPECT_EQ(server.State(), AsyncSocket::sckClosed);
    ASSERT_TRUE(WaitUntil([&] { return !clientEvents.closed.isEmpty(); }));
    EXPECT_EQ(clientEvents.closed, QList<int>{5});
    // After the peer closes, the client stays in sckClosing rather than sckClosed until its own
    // Close().
    EXPECT_EQ(client.State(), AsyncSocket::sckClosing);
    client.Close();
    EXPECT_EQ(client.State(), AsyncSocket::sckClosed);

    // The same objects serve a second conversation.
    ConnectTo(client, listener);
    // The listener's handler still points at server, so after both Close() calls the same objects
    // must Connect and Accept again.
    ASSERT_TRUE(WaitUntil([&] { return server.State() == AsyncSocket::sckConnected; }));
    server.SendData("again");
    QByteArray received;
    // GetData returns what has arrived since the last call, so the pieces are joined until the
    // whole text is there.
    ASSERT_TRUE(WaitUntil([&] {
        received += client.GetData();
        return received == "again";
    }));
}

// The listener closes itself inside its own ConnectionRequest handler and then accepts the pending
// id on that same object, turning from a listening socket into the connected one.
TEST(AsyncSocket, AListenerMayCloseAndAcceptTheRequestItself) {
    AsyncSocket data(2);
    AsyncSocket client(1);
    Listen(data);
    QObject::connect(&data, &AsyncSocket::ConnectionRequest, [&](int, qintptr id) {
        data.Close();
        EXPECT_EQ(data.State(), AsyncSocket::sckClosed);
        EXPECT_TRUE(data.Accept(id));
    });
    ConnectTo(client, data);
    ASSERT_TRUE(WaitUntil([&] { return data.State() == AsyncSocket::sckConnected; }));
    data.SendData("chunk");
    QByteArray received;
    EXPECT_TRUE(WaitUntil([&] {
        received += client.GetData();
        return received == "chunk";
    }));
}

// SendDataAtOnce sends two parts together and returns whether the network took both at once; with
// an 8 MiB part it must return false.
TEST(AsyncSocket, TwoPartsLeaveInOrderWhateverTheNetworkTakesAtOnce) {
    // A part larger than the socket's buffers is only partly taken; the rest waits, and what is
    // sent next goes after it.
    const QByteArray large(8 * 1024 * 1024, 'x');
    struct Case {
        const char* what;
        QByteArray data, more;
    };
    const Case cases[] = {
        {"both small", "header\r\n\r\n", "content"},
        {"large content", "header\r\n\r\n", large + "end"},
        {"large header", large + "header end", "content"},
        {"content alone", {}, large + "end"},
    };
    for (const Case& c : cases) {
        AsyncSocket listener(0);
        AsyncSocket server(1);
        AsyncSocket client(2);
        Listen(listener);
        QObject::connect(&listener, &AsyncSocket::ConnectionRequest,
                         [&](int, qintptr id) { EXPECT_TRUE(server.Accept(id)); });
        Events serverEvents(server);
        ConnectTo(client, listener);
        ASSERT_TRUE(WaitUntil([&] {
            return client.State() == AsyncSocket::sckConnected &&
                   server.State() == AsyncSocket::sckConnected;
        })) << c.what;

        const bool atOnce = server.SendDataAtOnce(c.data, c.more);
        // "large content" totals 10 + 8388611 bytes, above 8388608, so partly is true; "both
        // small" is 10 + 7 = 17 bytes, so SendDataAtOnce must return true.
        const bool partly = c.data.size() + c.more.size() > large.size();
        EXPECT_EQ(atOnce, !partly) << c.what;
        // "next" goes after whatever part of the first send is still waiting, so the client must
        // see data, more, then next, in that order.
        server.SendData("next");
        QByteArray received;
        ASSERT_TRUE(WaitUntil([&] {
            received += client.GetData();
            // The 4 is the length of "next"; stopping at the full size lets the comparison below
            // catch extra or misordered bytes.
            return received.size() >= c.data.size() + c.more.size() + 4;
        })) << c.what;
        EXPECT_TRUE(received == c.data + c.more + "next") << c.what;
        // SendComplete is still expected, even in the cases where the first send was only partly
        // taken.
        EXPECT_TRUE(WaitUntil([&] { return !serverEvents.sent.isEmpty(); })) << c.what;
    }
}

// With no handler calling Accept, the client sees PeerClosed, while the listener reports the
// request with index 0 and stays listening.
TEST(AsyncSocket, ARequestNobodyAcceptsIsClosed) {
    AsyncSocket listener(0);
    AsyncSocket client(1);
    Listen(listener);
    Events listenerEvents(listener);
    Events clientEvents(client);
    ConnectTo(client, listener);
    EXPECT_TRUE(WaitUntil([&] { return !clientEvents.closed.isEmpty(); }));
    EXPECT_EQ(listenerEvents.requests, QList<int>{0});
    EXPECT_EQ(listener.State(), AsyncSocket::sckListening);
}

TEST(AsyncSocket, ConnectionAddressesAreDottedText) {
    // Every address of 127/8 is this machine's; these have octets of one, two and three digits.
    AsyncSocket listener(0);
    // The addresses' octets have one, two and three digits, and each must come back as the same
    // dotted text.
    listener.SetBindAddress(QHostAddress("127.45.6.0"));
    listener.SetLocalPort(0);
    ASSERT_FALSE(listener.Listen().has_value());
    EXPECT_EQ(listener.LocalIP(), "127.45.6.0");
    AsyncSocket server(1);
    QObject::connect(&listener, &AsyncSocket::ConnectionRequest,
                     [&](int, qintptr id) { EXPECT_TRUE(server.Accept(id)); });

    // A plain QTcpSocket is used because the client must bind() a chosen source address before
    // connecting.
    QTcpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress("127.10.200.99")));
    client.connectToHost(QHostAddress("127.45.6.0"), static_cast<quint16>(listener.LocalPort()));
    ASSERT_TRUE(WaitUntil([&] { return server.State() == AsyncSocket::sckConnected; }));
    EXPECT_EQ(server.RemoteHostIP(), "127.10.200.99");
    EXPECT_EQ(server.LocalIP(), "127.45.6.0");
    // An accepted socket reports the listener's port as its own local port.
    EXPECT_EQ(server.LocalPort(), listener.LocalPort());
}

TEST(AsyncSocket, ErrorNumbers) {
    // An address in use.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    AsyncSocket listener(0);
    listener.SetBindAddress(QHostAddress::LocalHost);
    // The port belongs to a QTcpServer still listening on the same address, so Listen must fail,
    // and the listener is left in sckClosed.
    listener.SetLocalPort(other.serverPort());
    const auto inUse = listener.Listen();
    ASSERT_TRUE(inUse.has_value());
    EXPECT_EQ(inUse->number, 10048);
    EXPECT_EQ(listener.State(), AsyncSocket::sckClosed);

    // Nobody listening: refused, reported with the socket's index, state 9 until closed.
    const quint16 port = other.serverPort();
    other.close();
    AsyncSocket client(7);
    Events events(client);
    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(port);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return !events.errors.isEmpty(); }));
    // Exactly one error arrives, pairing the client's index 7 with the refused-connection number.
    EXPECT_EQ(events.errors, QList<QList<int>>{QList<int>({7, 10061})});
    EXPECT_FALSE(events.errorTexts.first().isEmpty());
    // A failed connect leaves the socket in sckError until Close() moves it to sckClosed.
    EXPECT_EQ(client.State(), AsyncSocket::sckError);
    client.Close();
    EXPECT_EQ(client.State(), AsyncSocket::sckClosed);
}

} // namespace
