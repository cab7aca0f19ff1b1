/*
 * Keeps issued tokens in a hash from token to expiry in milliseconds. Issue makes room and then
 * adds one; Renew extends a good token or forgets an expired one.
 */
#include "server/SessionTokens.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <vector>

namespace ov {

QByteArray SessionTokens::Issue(qint64 now_ms) {
    MakeRoom(now_ms);
    std::array<quint32, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    // Four random 32-bit words make 16 bytes, whose lower-case hex gives the 32 digits
    // LooksLikeToken expects.
    const QByteArray token =
        QByteArray(reinterpret_cast<const char*>(bits.data()), sizeof bits).toHex();
    expiry_ms_.insert(token, now_ms + kLife_ms);
    return token;
}

bool SessionTokens::Renew(const QByteArray& token, qint64 now_ms) {
    const auto found = expiry_ms_.find(token);
    if (found == expiry_ms_.end())
        return false;
    // An expired token is forgotten as soon as it is presented.
    if (*found <= now_ms) {
        expiry_ms_.erase(found);
        return false;
    }
    *found = now_ms + kLife_ms;
    return true;
}

void SessionTokens::MakeRoom(qint64 now_ms) {
    // Below the limit nothing is scanned.
    if (expiry_ms_.size() < kMaxTokens)
        return;
    expiry_ms_.removeIf([now_ms](const auto& entry) { return entry.value() <= now_ms; });
    if (expiry_ms_.size() < kMaxTokens)
        return;
    // Every token's expiry is a day after its last use: the earliest are those unused longest.
    // An eighth goes at once, so that the next issues find room without looking.
    std::vector<qint64> expiries(expiry_ms_.cbegin(), expiry_ms_.cend());
    // With 4096 tokens, the expiry at place 512 becomes the limit, and every token expiring no
    // later goes: at least 513, more when expiries tie.
    const auto eighth = expiries.begin() + static_cast<std::ptrdiff_t>(expiries.size() / 8);
    std::nth_element(expiries.begin(), eighth, expiries.end());
    const qint64 limit_ms = *eighth;
    expiry_ms_.removeIf([limit_ms](const auto& entry) { return entry.value() <= limit_ms; });
}

bool SessionTokens::LooksLikeToken(const QByteArray& text) {
    if (text.size() != kTokenLength)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace ov
