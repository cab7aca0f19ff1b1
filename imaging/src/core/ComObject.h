#pragma once

// The reference-counted base of every object of the library. It implements IUnknown once
// for all the interfaces the object lists; the first interface is the object's identity and
// the first one derived from IDispatch answers for IDispatch.

#include "core/Module.h"

#include "OvAPI/Automation.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace ov::com {

template <class Derived, class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = find(riid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override {
        const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() { ObjectCreated(); }
    virtual ~ComObject() { ObjectDestroyed(); }

private:
    void* find(REFIID riid) {
        if (riid == IUnknown::iid)
            return static_cast<IUnknown*>(static_cast<First*>(this));
        void* found = match<First>(riid);
        ((found = found ? found : match<Rest>(riid)), ...);
        return found;
    }

    template <class I> void* match(REFIID riid) {
        if (riid == I::iid)
            return static_cast<I*>(this);
        if constexpr (std::is_base_of_v<IDispatch, I>)
            if (riid == IDispatch::iid)
                return static_cast<IDispatch*>(static_cast<I*>(this));
        return nullptr;
    }

    std::atomic<ULONG> refs_{0};
};

// A new object, held by the returned pointer.
template <class T, class... Args> ComPtr<T> MakeObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace ov::com
