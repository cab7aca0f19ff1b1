// The library's exported entry points (OvAPI/Exports.h).

#include "OvAPI/Exports.h"

#include "core/ClassFactory.h"
#include "core/ErrorInfo.h"
#include "core/Module.h"
#include "com/Registration.h"

#include "OvAPI/ClassRegistry.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// The full path of the file this code was loaded from.
std::string ThisLibraryPath() {
    // dladdr, given an exported function's address, names the shared object that holds it;
    // realpath then resolves links and relative parts, and either failure yields an empty path.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        return {};
    return resolved;
}

} // namespace

extern "C" {

// *object is cleared first so every failure leaves it null; the factory's QueryInterface decides
// which interfaces are served.
OVAPI_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ov::com::ClassFactory* factory = ov::com::FindClassFactory(clsid);
    if (!factory)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, object);
}

OVAPI_EXPORT HRESULT DllCanUnloadNow() {
    return ov::com::CanUnloadModule() ? S_OK : S_FALSE;
}

// Exceptions must not leave through the C entry point, so any of them becomes E_FAIL.
OVAPI_EXPORT HRESULT DllRegisterServer() {
    try {
        return ov::com::RegisterServer(ov::com::ClassFactories(), ThisLibraryPath(),
                                       ovapi::ClassRegistryPath());
    } catch (...) {
        return E_FAIL;
    }
}

OVAPI_EXPORT HRESULT DllUnregisterServer() {
    try {
        return ov::com::UnregisterServer(ov::com::ClassFactories(), ovapi::ClassRegistryPath());
    } catch (...) {
        return E_FAIL;
    }
}

// The thread's error info is taken and its reference handed to the caller by detach; S_FALSE
// reports that none was set.
OVAPI_EXPORT HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    *info = ov::com::TakeThreadErrorInfo().detach();
    return *info ? S_OK : S_FALSE;
}

OVAPI_EXPORT HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo* info) {
    if (reserved != 0)
        return E_INVALIDARG;
    ov::com::SetThreadErrorInfo(ComPtr<IErrorInfo>(info));
    return S_OK;
}
}
