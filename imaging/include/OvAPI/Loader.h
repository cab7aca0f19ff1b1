#pragma once

// Creating the library's objects from a program, as a COM client would: the class registry
// (ClassRegistry.h) names the library file of a class; the loader opens it with dlopen,
// asks its DllGetClassObject for the class factory and creates the object.
//
//   ovapi::ClassLoader loader(programFolder + "/libOvAPI.so"); // used when no entry fits
//   ComPtr<IOvGraphicX> frameGraphic;
//   HRESULT hr = loader.create(CLSID_OvGraphicX, frameGraphic);    // or "OvAPI.OvGraphicX"
//   if (FAILED(hr)) ... loader.lastError() says why
//   ...
//   if (FAILED(frameGraphic->Load()))
//       auto record = loader.takeErrorRecord(); // description, source ProgID, interface
//
// A library stays mapped for the life of the process once loaded (it may own objects,
// error records and Qt type registrations that outlive the loader), but its handle is
// closed with the loader.

#include "OvAPI/ClassRegistry.h"
#include "OvAPI/Exports.h"
#include "OvAPI/OvAPI.h"

#include <dlfcn.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovapi {

// One opened library file.
class ServerLibrary {
public:
    // Null, with the reason in error, when the file cannot be loaded or lacks the exports.
    static std::unique_ptr<ServerLibrary> open(const std::string& path, std::string* error) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            if (error) {
                const char* reason = dlerror();
                *error = reason ? reason : "cannot load " + path;
            }
            return nullptr;
        }
        std::unique_ptr<ServerLibrary> library(new ServerLibrary(path, handle));
        library->getClassObject_ =
            reinterpret_cast<PFN_DllGetClassObject>(dlsym(handle, "DllGetClassObject"));
        library->canUnloadNow_ =
            reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
        library->getErrorInfo_ = reinterpret_cast<PFN_GetErrorInfo>(dlsym(handle, "GetErrorInfo"));
        if (!library->getClassObject_ || !library->canUnloadNow_ || !library->getErrorInfo_) {
            if (error)
                *error = path + " is not a class library (DllGetClassObject missing)";
            return nullptr;
        }
        return library;
    }

    ServerLibrary(const ServerLibrary&) = delete;
    ServerLibrary& operator=(const ServerLibrary&) = delete;
    ~ServerLibrary() { dlclose(handle_); }

    const std::string& path() const { return path_; }
    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object) const {
        return getClassObject_(clsid, riid, object);
    }
    HRESULT canUnloadNow() const { return canUnloadNow_(); }
    HRESULT getErrorInfo(IErrorInfo** info) const { return getErrorInfo_(0, info); }

private:
    ServerLibrary(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}

    std::string path_;
    void* handle_;
    PFN_DllGetClassObject getClassObject_ = nullptr;
    PFN_DllCanUnloadNow canUnloadNow_ = nullptr;
    PFN_GetErrorInfo getErrorInfo_ = nullptr;
};

// What a failed call left behind (IErrorInfo read out).
struct ErrorRecord {
    std::string description;
    std::string source;
    IID iid;
};

class ClassLoader {
public:
    // fallbackLibrary serves the classes that the registry does not name, or names in a file
    // that cannot be loaded; registryPath is read at every creation.
    explicit ClassLoader(std::string fallbackLibrary = {},
                         std::string registryPath = ClassRegistryPath())
        : fallback_(std::move(fallbackLibrary)), registryPath_(std::move(registryPath)) {}

    HRESULT createInstance(REFCLSID clsid, REFIID riid, void** object) {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        lastError_.clear();
        const RegistryText registry = ReadClassRegistry(registryPath_);
        std::vector<std::string> candidates;
        if (auto registered = InprocServerPath(registry, clsid))
            candidates.push_back(*registered);
        if (!fallback_.empty())
            candidates.push_back(fallback_);
        HRESULT hr = REGDB_E_CLASSNOTREG;
        for (const std::string& path : candidates) {
            ServerLibrary* library = load(path);
            if (!library)
                continue;
            ComPtr<IClassFactory> factory;
            hr = library->getClassObject(clsid, IClassFactory::iid, factory.putVoid());
            if (FAILED(hr)) {
                lastError_ = path + " does not serve " + GuidToString(clsid);
                continue;
            }
            hr = factory->CreateInstance(nullptr, riid, object);
            lastError_ = FAILED(hr) ? "Creating " + GuidToString(clsid) + " failed" : "";
            return hr;
        }
        if (candidates.empty())
            lastError_ = GuidToString(clsid) + " is not registered";
        return hr;
    }

    HRESULT createInstance(std::string_view progId, REFIID riid, void** object) {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        std::optional<CLSID> clsid = ClsidFromProgId(ReadClassRegistry(registryPath_), progId);
        if (!clsid)
            clsid = KnownClass(progId);
        if (!clsid) {
            lastError_ = std::string(progId) + " is not registered";
            return REGDB_E_CLASSNOTREG;
        }
        return createInstance(*clsid, riid, object);
    }

    template <class I> HRESULT create(REFCLSID clsid, ComPtr<I>& object) {
        return createInstance(clsid, I::iid, object.putVoid());
    }
    template <class I> HRESULT create(std::string_view progId, ComPtr<I>& object) {
        return createInstance(progId, I::iid, object.putVoid());
    }

    // Why the last creation failed (a load error, a missing entry), in words.
    const std::string& lastError() const { return lastError_; }

    // The error record that the last failing call into a loaded library left on this
    // thread; taking it clears it.
    std::optional<ErrorRecord> takeErrorRecord() {
        for (const auto& library : libraries_) {
            ComPtr<IErrorInfo> info;
            if (library->getErrorInfo(info.put()) != S_OK || !info)
                continue;
            ErrorRecord record{{}, {}, GUID_NULL};
            Bstr description, source;
            info->GetDescription(description.put());
            info->GetSource(source.put());
            info->GetGUID(&record.iid);
            record.description = description.latin1();
            record.source = source.latin1();
            return record;
        }
        return std::nullopt;
    }

    // S_OK when every loaded library could be unloaded (no object, no lock alive).
    HRESULT canUnloadNow() const {
        for (const auto& library : libraries_)
            if (library->canUnloadNow() != S_OK)
                return S_FALSE;
        return S_OK;
    }

private:
    // The library's own classes are known by ProgID without a registry entry.
    static std::optional<CLSID> KnownClass(std::string_view progId) {
        const std::pair<const char*, const CLSID*> known[] = {
            {ProgID_OvRectX, &CLSID_OvRectX},
            {ProgID_OvTextX, &CLSID_OvTextX},
            {ProgID_OvGraphicX, &CLSID_OvGraphicX},
            {ProgID_OvImageX, &CLSID_OvImageX},
        };
        for (const auto& [name, clsid] : known)
            if (SameRegistryName(name, progId))
                return *clsid;
        return std::nullopt;
    }

    ServerLibrary* load(const std::string& path) {
        for (const auto& library : libraries_)
            if (library->path() == path)
                return library.get();
        std::string error;
        auto library = ServerLibrary::open(path, &error);
        if (!library) {
            lastError_ = error;
            return nullptr;
        }
        libraries_.push_back(std::move(library));
        return libraries_.back().get();
    }

    std::string fallback_;
    std::string registryPath_;
    std::string lastError_;
    std::vector<std::unique_ptr<ServerLibrary>> libraries_;
};

} // namespace ovapi
