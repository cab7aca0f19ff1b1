#pragma once

// The browsers that proved one password: each holds a random token in its cookie instead of the
// password. A token is good for a day after its last use, lives in memory only (a restart asks
// for the password again) and is forgotten with all the others when the password changes.

#include <QByteArray>
#include <QHash>

namespace ov {

class SessionTokens {
public:
    static constexpr qint64 kLife_ms = 24LL * 60 * 60 * 1000;
    // Tokens kept at most; past it those unused for longest are forgotten.
    static constexpr qsizetype kMaxTokens = 4096;
    // 128 bits, as 32 lower-case hexadecimal digits.
    static constexpr qsizetype kTokenLength = 32;

    // A new token, good until a day after `now_ms`.
    QByteArray Issue(qint64 now_ms);
    // Whether `token` is good at `now_ms`; a good one is then good until a day after `now_ms`.
    bool Renew(const QByteArray& token, qint64 now_ms);
    void Clear() { expiry_ms_.clear(); }
    qsizetype Count() const { return expiry_ms_.size(); }

    // Whether `text` has the form of a token (whether or not it is one).
    static bool LooksLikeToken(const QByteArray& text);

private:
    void MakeRoom(qint64 now_ms);

    QHash<QByteArray, qint64> expiry_ms_;
};

} // namespace ov
