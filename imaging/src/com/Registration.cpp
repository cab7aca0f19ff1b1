/*
 * Builds the registry keys that describe the type library, its interfaces and each class, and
 * writes them into, or removes them from, a per-user registry text file. EditRegistry reads the
 * whole file, parses it into a RegistryText, lets a callback edit it, and writes the result back
 * through ReplaceFile, which writes a temporary file and renames it over the old one.
 * RegisterServer and UnregisterServer share one key list from LibraryRegistryKeys, so both touch
 * exactly the same key paths.
 */
#include "com/Registration.h"

#include "OvAPI/ClassRegistry.h"
#include "OvAPI/OvAPI.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace ov::com {

namespace {

constexpr const char* kLibraryHelp = "OvAPI Library";
constexpr const char* kVersion = "1.0";
constexpr const char* kThreadingModel = "Apartment";
constexpr int kLibFlagControl = 2; // the type library describes a control library

// Pairs an interface's IID with the name stored as the default value of its Interface key.
struct InterfaceEntry {
    const IID* iid;
    const char* name;
};

// The interfaces the type library describes, in its order.
constexpr InterfaceEntry kInterfaces[] = {
    {&IOvRectX::iid, "IOvRectX"},   {&IOvGraphicX::iid, "IOvGraphicX"},
    {&IOvImageX::iid, "IOvImageX"}, {&DIID_IOvImageXEvents, "IOvImageXEvents"},
    {&IOvTextX::iid, "IOvTextX"},
};

// Everything before the last slash, or "." when there is none; "/usr/lib/x.so" gives "/usr/lib",
// while "/x.so" gives "" because the slash is at index 0.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The file's content; nullopt when it exists but cannot be read. A missing file is empty.
std::optional<std::string> ReadWholeFile(const std::string& path, bool& exists) {
    // Cleared first so that every failure path, not only a missing file, reports the file as
    // absent.
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as empty; any other open error gives nullopt, so EditRegistry
        // fails instead of overwriting a file it could not read.
        if (errno == ENOENT)
            return std::string();
        return std::nullopt;
    }
    exists = true;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // A read of zero bytes is the end of the file.
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

// Creates the parent folders first by recursing on FolderOf; "", "/" and "." end the recursion as
// folders that already exist.
bool MakeFolders(const std::string& folder) {
    if (folder.empty() || folder == "/" || folder == ".")
        return true;
    struct stat info {};
    // An existing path succeeds only when it is a directory; a file standing in the way fails.
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (!MakeFolders(FolderOf(folder)))
        return false;
    // EEXIST is accepted because another process may create the folder between the stat and the
    // mkdir.
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so the loop cannot spin without progress.
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Writes a temporary file beside path and renames it over path.
bool ReplaceFile(const std::string& path, const std::string& content) {
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder))
        return false;
    // mkstemp fills in the trailing XXXXXX in place, so temp must be a writable buffer; keeping it
    // beside path keeps the rename within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat existing {};
    // Keeps the permission bits of the file being replaced; mkstemp creates the file with mode
    // 0600, so without the fchmod the registry would become owner-only.
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    // The fsync puts the content on disk before the rename makes the name point at it.
    const bool written = WriteAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // On any failure the temporary file is removed and path keeps its old content.
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Reads the registry, lets change edit it, writes it back when change says so.
template <class Change>
HRESULT EditRegistry(const std::string& registryPath, bool createWhenMissing, Change&& change) {
    if (registryPath.empty())
        return E_FAIL;
    bool exists = false;
    std::optional<std::string> content = ReadWholeFile(registryPath, exists);
    if (!content)
        return E_FAIL;
    // Unregistering from a missing file has nothing to do and creates nothing.
    if (!exists && !createWhenMissing)
        return S_OK;
    // A missing file that may be created parses as empty content.
    ovapi::RegistryText registry = ovapi::RegistryText::parse(*content);
    // A change that returns false leaves the file untouched, not even rewritten.
    if (!change(registry))
        return S_OK;
    return ReplaceFile(registryPath, registry.text()) ? S_OK : E_FAIL;
}

} // namespace

std::vector<RegistryKey> LibraryRegistryKeys(std::span<const ClassFactory> classes,
                                             const std::string& libraryPath) {
    using ovapi::ClsidKey;
    const std::string libid = GuidToString(LIBID_OvAPI);
    const std::string typeLib = "TypeLib\\" + libid + "\\" + kVersion;
    std::vector<RegistryKey> keys = {
        {typeLib, {{"", kLibraryHelp}}},
        {typeLib + "\\0\\linux", {{"", libraryPath}}},
        {typeLib + "\\FLAGS", {{"", std::to_string(kLibFlagControl)}}},
        {typeLib + "\\HELPDIR", {{"", FolderOf(libraryPath)}}},
    };
    // Each interface gets two keys: its name, and the type library it belongs to with the version.
    for (const InterfaceEntry& entry : kInterfaces) {
        const std::string key = "Interface\\" + GuidToString(*entry.iid);
        keys.push_back({key, {{"", entry.name}}});
        keys.push_back({key + "\\TypeLib", {{"", libid}, {"Version", kVersion}}});
    }
    for (const ClassFactory& factory : classes) {
        const ClassInfo& info = factory.info();
        const std::string clsid = GuidToString(*info.clsid);
        const std::string key = ClsidKey(*info.clsid);
        keys.push_back({key, {{"", info.description}}});
        keys.push_back(
            {key + "\\InprocServer32", {{"", libraryPath}, {"ThreadingModel", kThreadingModel}}});
        keys.push_back({key + "\\ProgID", {{"", info.progId}}});
        // The ProgID key sits at the top level, not under the class key; its Clsid subkey maps the
        // name back to the class.
        keys.push_back({info.progId, {{"", info.description}}});
        keys.push_back({std::string(info.progId) + "\\Clsid", {{"", clsid}}});
        keys.push_back({key + "\\TypeLib", {{"", libid}}});
        keys.push_back({key + "\\Version", {{"", kVersion}}});
        // Only a class whose factory has control data gets the control keys.
        if (const ControlRegistration* control = factory.control()) {
            keys.push_back({key + "\\MiscStatus", {{"", "0"}}});
            keys.push_back({key + "\\MiscStatus\\1", {{"", std::to_string(control->miscStatus)}}});
            // The value is the bitmap number, a comma and the library path; bitmap 3 in
            // /opt/lib.so gives "3,/opt/lib.so".
            keys.push_back({key + "\\ToolboxBitmap32",
                            {{"", std::to_string(control->toolboxBitmap) + "," + libraryPath}}});
            // Keys with an empty value list are created with no values.
            keys.push_back({key + "\\Control", {}});
            keys.push_back({key + "\\Verb", {}});
            keys.push_back({key + "\\Verb\\0", {{"", std::string(control->verb) + ",0,2"}}});
        }
    }
    return keys;
}

HRESULT RegisterServer(std::span<const ClassFactory> classes, const std::string& libraryPath,
                       const std::string& registryPath) {
    // A line break in a path would cut the file's lines apart.
    if (libraryPath.empty() || libraryPath.front() != '/' || HasLineBreak(libraryPath))
        return E_FAIL;
    const std::vector<RegistryKey> keys = LibraryRegistryKeys(classes, libraryPath);
    return EditRegistry(registryPath, true, [&](ovapi::RegistryText& registry) {
        for (const RegistryKey& key : keys) {
            // Removing before creating leaves each key holding only the values listed here, not
            // ones left by an earlier registration.
            registry.removeKey(key.path);
            registry.createKey(key.path);
            for (const auto& [name, value] : key.values)
                registry.setValue(key.path, name, value);
        }
        // Always true, so the file is written even when nothing in it changed.
        return true;
    });
}

HRESULT UnregisterServer(std::span<const ClassFactory> classes, const std::string& registryPath) {
    // The key names do not depend on where the library is.
    const std::vector<RegistryKey> keys = LibraryRegistryKeys(classes, "/");
    return EditRegistry(registryPath, false, [&](ovapi::RegistryText& registry) {
        bool removed = false;
        for (const RegistryKey& key : keys)
            removed = registry.removeKey(key.path) || removed;
        // False when no key was present, so EditRegistry leaves the file as it was.
        return removed;
    });
}

} // namespace ov::com
