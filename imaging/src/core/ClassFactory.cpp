/*
 * Serves the library's class factories: each makes new objects through its create function and
 * keeps the library locked while a caller holds a reference to it or a LockServer lock.
 * FindClassFactory looks a CLSID up in the ClassFactories table.
 */
#include "core/ClassFactory.h"

#include "core/Module.h"

namespace ov::com {

HRESULT ClassFactory::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IUnknown::iid || riid == IClassFactory::iid) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef() {
    // Only the change from 0 to 1 locks the module and only the release from 1 to 0 unlocks it, so
    // many references hold one module lock.
    const ULONG refs = refs_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (refs == 1)
        LockModule();
    return refs;
}

ULONG ClassFactory::Release() {
    const ULONG refs = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (refs == 0)
        UnlockModule();
    return refs;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Aggregation is refused: any outer object gives CLASS_E_NOAGGREGATION with *object null.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return create_(riid, object);
}

HRESULT ClassFactory::LockServer(bool lock) {
    if (lock) {
        locks_.fetch_add(1, std::memory_order_relaxed);
        LockModule();
        return S_OK;
    }
    // An unlock without a lock would let the library unload under another holder.
    long held = locks_.load(std::memory_order_relaxed);
    // On a lost race compare_exchange_weak reloads held, so two unlocks racing for a count of 1
    // give one S_OK and one E_UNEXPECTED, and the count never goes below zero.
    do {
        if (held == 0)
            return E_UNEXPECTED;
    } while (!locks_.compare_exchange_weak(held, held - 1, std::memory_order_acq_rel));
    UnlockModule();
    return S_OK;
}

ClassFactory* FindClassFactory(REFCLSID clsid) {
    // A factory whose clsid is null serves a class that only the library makes, so it never
    // matches.
    for (ClassFactory& factory : ClassFactories())
        if (factory.info().clsid && *factory.info().clsid == clsid)
            return &factory;
    return nullptr;
}

} // namespace ov::com
