#pragma once

// The class factories: one per served class, all made when the library is loaded. The list
// of them (ClassFactories) is the table of served classes, in registration order.

#include "core/ClassInfo.h"
#include "core/ComObject.h"
#include "core/Guard.h"

#include "OvAPI/OleInterfaces.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace ov::com {

// The registry entries that only a control has.
struct ControlRegistration {
    std::uint32_t miscStatus; // OLEMISC_* flags, written in decimal
    int toolboxBitmap;        // resource number, written as "<number>,<library path>"
    const char* verb;         // verb 0's name, written as "<name>,0,2"
};

using CreateFunction = HRESULT (*)(REFIID riid, void** object);

// Makes a new T and asks it for riid; a failure while constructing leaves T's error record.
template <class T> HRESULT CreateObject(REFIID riid, void** object) noexcept {
    try {
        return MakeObject<T>()->QueryInterface(riid, object);
    } catch (...) {
        return CurrentFailure(T::kClassInfo);
    }
}

class ClassFactory final : public IClassFactory {
public:
    constexpr ClassFactory(const ClassInfo& info, CreateFunction create,
                            const ControlRegistration* control = nullptr)
        : info_(info), create_(create), control_(control) {}
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    // A factory lives as long as the library; while a caller holds a reference to it the
    // library counts as locked, so it is not unloaded under the caller.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(bool lock) override;

    const ClassInfo& info() const { return info_; }
    const ControlRegistration* control() const { return control_; }

private:
    const ClassInfo& info_;
    CreateFunction create_;
    const ControlRegistration* control_;
    std::atomic<ULONG> refs_{0};
    std::atomic<long> locks_{0};
};

std::span<ClassFactory> ClassFactories();

// Null for a class the library does not serve.
ClassFactory* FindClassFactory(REFCLSID clsid);

} // namespace ov::com
