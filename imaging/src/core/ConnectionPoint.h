#pragma once

// One outgoing interface of an object (its events, or property-change notification): the
// sinks connected to it and the firing over them. A ConnectionPoint is a member of its
// container and shares the container's reference count, so a caller holding the point
// keeps the container alive.

#include "OvAPI/OleInterfaces.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov::com {

class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& container, const IID& iid)
        : container_(container), iid_(iid) {}
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint() = default;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return container_.AddRef(); }
    ULONG Release() override { return container_.Release(); }

    HRESULT GetConnectionInterface(IID* riid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    const IID& iid() const { return iid_; }
    bool connected() const { return !sinks_.empty(); }

    // Calls fire(I*) for every sink, I being the outgoing interface. Sinks connected or
    // disconnected by a call take effect from the next firing.
    template <class I, class Fire> void forEachSink(Fire&& fire) const {
        const std::vector<Connection> sinks = sinks_;
        for (const Connection& connection : sinks)
            fire(static_cast<I*>(connection.sink.get()));
    }

private:
    struct Connection {
        std::uint32_t cookie;
        ComPtr<IUnknown> sink; // the sink's outgoing interface, held as IUnknown
    };

    IConnectionPointContainer& container_;
    IID iid_;
    std::vector<Connection> sinks_;
    std::uint32_t nextCookie_ = 1;
};

} // namespace ov::com
