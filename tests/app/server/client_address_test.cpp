// Whose address a request is counted and judged by, with and without a proxy in front: the
// forwarded address only from the proxy on loopback, its last address only, and anything that
// cannot be read taken for a client that is not this machine.

#include "server/AccessRules.h"
#include "server/ClientAddress.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ClientCase {
    const char* name;
    const char* peer;
    bool behindProxy;
    QByteArray headers; // header lines, each with its CRLF
    const char* client;
};

void PrintTo(const ClientCase& c, std::ostream* os) {
    *os << c.name;
}

QByteArray RequestWith(const QByteArray& headers) {
    return "GET /DedAzaZerImage1.jpg?t=1 HTTP/1.0\r\nHost: 127.0.0.1:8080\r\n" + headers + "\r\n";
}

class ClientAddressCases : public testing::TestWithParam<ClientCase> {};

TEST_P(ClientAddressCases, AreTheseAddresses) {
    const ClientCase& c = GetParam();
    const QString client =
        ov::ClientAddress(QString::fromLatin1(c.peer), RequestWith(c.headers), c.behindProxy);
    EXPECT_EQ(client, QString::fromLatin1(c.client));
    // Whatever the header says, only the loopback peer it may speak for can be this machine.
    if (ov::IsLoopbackAddress(client)) {
        EXPECT_TRUE(ov::IsLoopbackAddress(QString::fromLatin1(c.peer)));
    }
}

// A value (all after the colon) of exactly the longest length read.
const QByteArray kLong =
    "X-Forwarded-For: " + QByteArray(ov::kMaxForwardedForLength - 10, ' ') + "127.0.0.1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ClientAddressCases,
    testing::Values(
        // Without a proxy (the server on every address) the header is anybody's to write.
        ClientCase{"NoProxyIgnoresTheHeader", "127.0.0.1", false,
                   "X-Forwarded-For: 203.0.113.5\r\n", "127.0.0.1"},
        ClientCase{"NoProxyStrangerForgesLoopback", "192.0.2.7", false,
                   "X-Forwarded-For: 127.0.0.1\r\n", "192.0.2.7"},
        // Only a loopback peer is the proxy.
        ClientCase{"NonLoopbackPeerIsNoProxy", "192.0.2.7", true, "X-Forwarded-For: 127.0.0.1\r\n",
                   "192.0.2.7"},
        ClientCase{"LoopbackWithoutHeaderIsThisMachine", "127.0.0.1", true, {}, "127.0.0.1"},
        ClientCase{"Forwarded", "127.0.0.1", true, "X-Forwarded-For: 203.0.113.5\r\n",
                   "203.0.113.5"},
        ClientCase{"NameInAnyCase", "127.0.0.1", true, "x-FORWARDED-for:203.0.113.5\r\n",
                   "203.0.113.5"},
        ClientCase{"MappedLoopbackPeer", "::ffff:127.0.0.1", true,
                   "X-Forwarded-For: 203.0.113.5\r\n", "203.0.113.5"},
        ClientCase{"SpacesAndTabsAround", "127.0.0.1", true,
                   "X-Forwarded-For: \t203.0.113.5 \t\r\n", "203.0.113.5"},
        // A client's own header comes first; the proxy appends the address it saw.
        ClientCase{"ForgedLoopbackBeforeTheRealAddress", "127.0.0.1", true,
                   "X-Forwarded-For: 127.0.0.1, 203.0.113.5\r\n", "203.0.113.5"},
        ClientCase{"ClientOnThisMachineThroughTheProxy", "127.0.0.1", true,
                   "X-Forwarded-For: 203.0.113.5, 127.0.0.1\r\n", "127.0.0.1"},
        ClientCase{"Ipv6AsQtWritesIt", "::1", true, "X-Forwarded-For: 2001:DB8:0:0::1\r\n",
                   "2001:db8::1"},
        ClientCase{"Ipv6Loopback", "::1", true, "X-Forwarded-For: ::1\r\n", "::1"},
        ClientCase{"OtherHeadersAlike", "127.0.0.1", true,
                   "X-Forwarded-For-Original: 127.0.0.1\r\nX-Forwarded-Fo: 127.0.0.1\r\n",
                   "127.0.0.1"},
        ClientCase{"LongestRead", "127.0.0.1", true, kLong, "127.0.0.1"},
        // Unreadable: never this machine.
        ClientCase{"TooLong", "127.0.0.1", true,
                   "X-Forwarded-For: " + QByteArray(ov::kMaxForwardedForLength - 9, ' ') +
                       "127.0.0.1\r\n",
                   "unknown"},
        ClientCase{"Empty", "127.0.0.1", true, "X-Forwarded-For:\r\n", "unknown"},
        ClientCase{"TrailingComma", "127.0.0.1", true, "X-Forwarded-For: 127.0.0.1,\r\n",
                   "unknown"},
        ClientCase{"Name", "127.0.0.1", true, "X-Forwarded-For: localhost\r\n", "unknown"},
        ClientCase{"WithPort", "127.0.0.1", true, "X-Forwarded-For: 127.0.0.1:8080\r\n", "unknown"},
        ClientCase{"ShortForm", "127.0.0.1", true, "X-Forwarded-For: 127.1\r\n", "unknown"},
        ClientCase{"LeadingZero", "127.0.0.1", true, "X-Forwarded-For: 127.0.0.01\r\n", "unknown"},
        ClientCase{"OutOfRange", "127.0.0.1", true, "X-Forwarded-For: 127.0.0.256\r\n", "unknown"},
        ClientCase{"FiveParts", "127.0.0.1", true, "X-Forwarded-For: 127.0.0.1.1\r\n", "unknown"},
        ClientCase{"Bracketed", "127.0.0.1", true, "X-Forwarded-For: [::1]\r\n", "unknown"},
        ClientCase{"Zone", "127.0.0.1", true, "X-Forwarded-For: fe80::1%lo\r\n", "unknown"},
        ClientCase{"TwoLines", "127.0.0.1", true,
                   "X-Forwarded-For: 203.0.113.5\r\nX-Forwarded-For: 127.0.0.1\r\n", "unknown"},
        ClientCase{"Folded", "127.0.0.1", true, "X-Forwarded-For: 203.0.113.5,\r\n 127.0.0.1\r\n",
                   "unknown"},
        ClientCase{"SpaceBeforeColon", "127.0.0.1", true, "X-Forwarded-For : 203.0.113.5\r\n",
                   "unknown"}),
    [](const testing::TestParamInfo<ClientCase>& info) { return info.param.name; });

TEST(ClientAddress, HeaderInTheBodyIsNoHeader) {
    const QByteArray request = "POST /index.htm HTTP/1.0\r\nContent-Length: 30\r\n\r\n"
                               "X-Forwarded-For: 203.0.113.5\r\n";
    EXPECT_EQ(ov::ClientAddress(QStringLiteral("127.0.0.1"), request, true),
              QStringLiteral("127.0.0.1"));
}

TEST(ClientAddress, BareLineEndsAreRead) {
    const QByteArray request = "GET / HTTP/1.0\nX-Forwarded-For: 203.0.113.5\n\n";
    EXPECT_EQ(ov::ClientAddress(QStringLiteral("127.0.0.1"), request, true),
              QStringLiteral("203.0.113.5"));
}

} // namespace
