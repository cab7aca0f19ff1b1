#pragma once

// Wrong passwords allowed per peer address: after ten within ten minutes, that address's
// password checks fail without being made for the next ten minutes. Other addresses are not
// affected. Memory stays bounded however many addresses try.

#include <QHash>
#include <QString>

#include <array>

namespace ov {

class PasswordBudget {
public:
    static constexpr int kMaxWrong = 10;
    static constexpr qint64 kWindow_ms = 10 * 60 * 1000;
    static constexpr qint64 kLockOut_ms = 10 * 60 * 1000;
    // Addresses remembered at most; past it the counts of those not locked out are forgotten.
    static constexpr qsizetype kMaxPeers = 4096;

    // Whether `peer` may not have its passwords checked at `now_ms`.
    bool Locked(const QString& peer, qint64 now_ms) const;
    // Counts a wrong password from `peer`; true when this one locks the address out.
    bool CountWrong(const QString& peer, qint64 now_ms);

private:
    struct Peer {
        std::array<qint64, kMaxWrong> wrong_ms{}; // a ring of the latest wrong passwords
        int count = 0;
        int next = 0;
        qint64 lockedUntil_ms = 0;
        qint64 lastSeen_ms = 0;
    };
    void MakeRoom(qint64 now_ms);

    QHash<QString, Peer> peers_;
};

} // namespace ov
