#include "server/PasswordBudget.h"

namespace ov {

bool PasswordBudget::Locked(const QString& peer, qint64 now_ms) const {
    const auto found = peers_.constFind(peer);
    return found != peers_.cend() && found->lockedUntil_ms > now_ms;
}

bool PasswordBudget::CountWrong(const QString& peer, qint64 now_ms) {
    auto found = peers_.find(peer);
    if (found == peers_.end()) {
        MakeRoom(now_ms);
        found = peers_.insert(peer, Peer{});
    }
    Peer& p = *found;
    p.lastSeen_ms = now_ms;
    if (p.lockedUntil_ms > now_ms)
        return false;
    p.wrong_ms[p.next] = now_ms;
    p.next = (p.next + 1) % kMaxWrong;
    if (p.count < kMaxWrong)
        ++p.count;
    // Once the ring is full, the slot written next holds the oldest of the last ten.
    if (p.count < kMaxWrong || now_ms - p.wrong_ms[p.next] >= kWindow_ms)
        return false;
    p = Peer{};
    p.lastSeen_ms = now_ms;
    p.lockedUntil_ms = now_ms + kLockOut_ms;
    return true;
}

void PasswordBudget::MakeRoom(qint64 now_ms) {
    if (peers_.size() < kMaxPeers)
        return;
    // Quiet addresses hold nothing that still counts.
    peers_.removeIf([now_ms](const auto& entry) {
        return entry.value().lockedUntil_ms <= now_ms &&
               now_ms - entry.value().lastSeen_ms >= kWindow_ms;
    });
    if (peers_.size() < kMaxPeers)
        return;
    // Then the counts of the addresses not locked out: a flood of addresses makes room at once,
    // for many more, and the lock-outs stay.
    peers_.removeIf([now_ms](const auto& entry) { return entry.value().lockedUntil_ms <= now_ms; });
    if (peers_.size() < kMaxPeers)
        return;
    auto soonest = peers_.begin();
    for (auto it = peers_.begin(); it != peers_.end(); ++it)
        if (it->lockedUntil_ms < soonest->lockedUntil_ms)
            soonest = it;
    peers_.erase(soonest);
}

} // namespace ov
