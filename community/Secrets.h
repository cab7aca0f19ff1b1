#pragma once

// Random tokens and their stored digests, from libsodium.

#include <QString>

namespace ovsite {

// Initialises libsodium; false when it cannot run (no random source).
bool InitSecrets();

// bytes random bytes from the system's generator, as lower-case hex.
QString RandomHex(int bytes);

// A keyless BLAKE2b digest of text, as hex: what is stored in place of a token.
QString DigestHex(const QString& text);

// Equality in a time that does not depend on where the two differ.
bool SameSecret(const QString& a, const QString& b);

} // namespace ovsite
