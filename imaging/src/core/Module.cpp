#include "core/Module.h"

#include <atomic>

namespace ov::com {

namespace {
// Objects may be released on any thread that holds a reference, so the counts are atomic.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
} // namespace

void ObjectCreated() {
    g_objects.fetch_add(1, std::memory_order_relaxed);
}
void ObjectDestroyed() {
    g_objects.fetch_sub(1, std::memory_order_acq_rel);
}
long ObjectCount() {
    return g_objects.load(std::memory_order_acquire);
}

void LockModule() {
    g_locks.fetch_add(1, std::memory_order_relaxed);
}
void UnlockModule() {
    g_locks.fetch_sub(1, std::memory_order_acq_rel);
}
long LockCount() {
    return g_locks.load(std::memory_order_acquire);
}

bool CanUnloadModule() {
    return ObjectCount() == 0 && LockCount() == 0;
}

} // namespace ov::com
