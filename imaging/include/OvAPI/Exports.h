#pragma once

// The functions that libOvAPI.so exports by name, with C linkage. A program that loads the
// library with dlopen looks them up with dlsym under these names (Loader.h does it); the
// pointer types below match them.

#include "OvAPI/OleInterfaces.h"

#include <cstdint>

#define OVAPI_EXPORT __attribute__((visibility("default")))

extern "C" {

// The class factory of clsid, asked for riid (normally IClassFactory::iid).
// CLASS_E_CLASSNOTAVAILABLE with *object null for a class the library does not serve.
OVAPI_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);

// S_OK when no object of the library is alive and no factory is held or locked, else S_FALSE.
OVAPI_EXPORT HRESULT DllCanUnloadNow();

// Writes the library's classes and type library into the per-user class registry file
// (ClassRegistry.h tells where); S_OK or E_FAIL.
OVAPI_EXPORT HRESULT DllRegisterServer();

// Removes exactly the library's entries from that file, keeping everything else; S_OK or E_FAIL.
OVAPI_EXPORT HRESULT DllUnregisterServer();

// The error record that the last failing member left on the calling thread; the record is
// handed over and cleared. S_FALSE with *info null when there is none. reserved must be 0.
OVAPI_EXPORT HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo** info);

// Replaces the calling thread's error record (null clears it).
OVAPI_EXPORT HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo* info);
}

using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();
using PFN_GetErrorInfo = HRESULT (*)(std::uint32_t, IErrorInfo**);
using PFN_SetErrorInfo = HRESULT (*)(std::uint32_t, IErrorInfo*);
