#pragma once

// Who a request comes from. Without a proxy that is the socket's peer. With the server on a
// loopback address behind a reverse proxy on this machine (deploy/nginx), every request comes
// from loopback, and the proxy names the client in X-Forwarded-For; the viewer counts, the
// per-address password budget and the loopback-only rule for an empty administrator password
// then go by that address.
//
// The header is believed only when both hold: the server listens on loopback, so no other
// machine can reach it but through the proxy, and the peer is loopback. Its last address is the
// one the nearest proxy wrote (nginx's $proxy_add_x_forwarded_for appends the address it saw;
// the shipped configuration replaces the header with it), so whatever a client wrote before it
// is never read. A header that cannot be read (several of them, too long, not an address) names
// a client that is not this machine.

#include <QByteArray>
#include <QString>

namespace ov {

// The longest X-Forwarded-For value read; a longer one cannot be read.
inline constexpr qsizetype kMaxForwardedForLength = 512;

// The client's address for a forwarded request whose header cannot be read.
inline constexpr char kUnreadableClient[] = "unknown";

// The address `request` (the whole request as collected) is counted and judged by: `peer` (as
// the socket gives it) unless `behindProxy` (the server listens on loopback only) and `peer` is
// loopback and the request carries an X-Forwarded-For header (its name in any letter case); then
// the header's last address, an IPv4 address in dotted decimal or an IPv6 address written as
// Qt writes it, or kUnreadableClient.
QString ClientAddress(const QString& peer, const QByteArray& request, bool behindProxy);

} // namespace ov
