#pragma once

// Self-registration into the per-user class registry file (OvAPI/ClassRegistry.h).

#include "core/ClassFactory.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov::com {

struct RegistryKey {
    std::string path;
    std::vector<std::pair<std::string, std::string>> values; // name ("" = default), value
};

// The keys that registration writes, in order: the type library (with its interfaces), then
// every class in factory order, with the control entries for a class that has them.
std::vector<RegistryKey> LibraryRegistryKeys(std::span<const ClassFactory> classes,
                                             const std::string& libraryPath);

// Rewrites the file at registryPath (created with its folders when missing) with the
// library's keys replaced by those for libraryPath; everything else in it is kept. The new
// content replaces the file in one rename, so a reader sees either the old or the new file.
// S_OK, or E_FAIL when any step fails (the file is then unchanged).
HRESULT RegisterServer(std::span<const ClassFactory> classes, const std::string& libraryPath,
                       const std::string& registryPath);

// Removes the library's keys from the file; a missing file has nothing to remove.
HRESULT UnregisterServer(std::span<const ClassFactory> classes, const std::string& registryPath);

} // namespace ov::com
