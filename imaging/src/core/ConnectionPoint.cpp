/*
 * Keeps the sinks of one outgoing interface for its container. Advise stores each sink's outgoing
 * interface under a new cookie, and Unadvise removes it by that cookie. The connection point holds
 * a reference to each stored interface until that sink is unadvised.
 */
#include "core/ConnectionPoint.h"

#include <algorithm>

namespace ov::com {

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IUnknown::iid || riid == IConnectionPoint::iid) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* riid) {
    if (!riid)
        return E_POINTER;
    *riid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container)
        return E_POINTER;
    *container = &container_;
    // The caller gets its own reference to the container.
    container_.AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    void* outgoing = nullptr;
    // A sink that does not implement iid_ is refused with CONNECT_E_CANNOTCONNECT and nothing is
    // stored.
    if (FAILED(sink->QueryInterface(iid_, &outgoing)) || !outgoing)
        return CONNECT_E_CANNOTCONNECT;
    // Every interface begins with IUnknown, so the outgoing interface is held as one.
    sinks_.push_back({nextCookie_, ComPtr<IUnknown>::attach(static_cast<IUnknown*>(outgoing))});
    *cookie = nextCookie_++;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie) {
    auto it = std::find_if(sinks_.begin(), sinks_.end(),
                           [cookie](const Connection& c) { return c.cookie == cookie; });
    // An unknown cookie, or one already removed, gives CONNECT_E_NOCONNECTION.
    if (it == sinks_.end())
        return CONNECT_E_NOCONNECTION;
    // Release after the removal: the sink's Release may call back into this point.
    ComPtr<IUnknown> sink = std::move(it->sink);
    sinks_.erase(it);
    return S_OK;
}

} // namespace ov::com
