#pragma once

// The per-user class registry: a text file that plays the part of the system registry for
// COM classes. It mirrors the registry's layout, one section per key:
//
//   [CLSID\{091080D9-E3A4-4A85-AD26-288575C24D61}\InprocServer32]
//   @=/usr/lib/libOvAPI.so
//   ThreadingModel=Apartment
//
// "@" names a key's default value. Key and value names compare without regard to case.
// Lines that are not sections or values (comments starting with ";" or "#", blank lines)
// are kept as they stand. DllRegisterServer and DllUnregisterServer change only the keys of
// their own library; the loader (Loader.h) reads it.
//
// The file is `$OV_CLASS_REGISTRY` when that is set, else `$XDG_DATA_HOME/OvAPI/classes.reg`,
// else `~/.local/share/OvAPI/classes.reg`.

#include "OvAPI/Guid.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovapi {

// Empty when no location can be made out (no HOME).
inline std::string ClassRegistryPath() {
    if (const char* path = std::getenv("OV_CLASS_REGISTRY"); path && *path)
        return path;
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::string(data) + "/OvAPI/classes.reg";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/OvAPI/classes.reg";
    return {};
}

inline bool SameRegistryName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

class RegistryText {
public:
    static RegistryText parse(std::string_view text) {
        RegistryText registry;
        std::vector<std::string>* lines = &registry.preamble_;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string line(text.substr(start, end - start));
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            start = end + 1;
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                registry.keys_.push_back({line.substr(1, line.size() - 2), {}});
                lines = &registry.keys_.back().lines;
            } else {
                lines->push_back(std::move(line));
            }
        }
        return registry;
    }

    std::string text() const {
        std::string out;
        for (const std::string& line : preamble_)
            out += line + '\n';
        for (const Key& key : keys_) {
            out += '[' + key.path + "]\n";
            for (const std::string& line : key.lines)
                out += line + '\n';
        }
        return out;
    }

    bool hasKey(std::string_view path) const { return findKey(path) != nullptr; }

    // name empty: the key's default value ("@").
    std::optional<std::string> value(std::string_view path, std::string_view name = {}) const {
        const Key* key = findKey(path);
        if (!key)
            return std::nullopt;
        const std::string_view wanted = name.empty() ? std::string_view("@") : name;
        for (const std::string& line : key->lines) {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos &&
                SameRegistryName(std::string_view(line).substr(0, equals), wanted))
                return line.substr(equals + 1);
        }
        return std::nullopt;
    }

    void createKey(std::string_view path) {
        if (!findKey(path))
            keys_.push_back({std::string(path), {}});
    }

    void setValue(std::string_view path, std::string_view name, std::string_view value) {
        createKey(path);
        Key* key = findKey(path);
        const std::string wanted = name.empty() ? "@" : std::string(name);
        const std::string line = wanted + '=' + std::string(value);
        for (std::string& existing : key->lines) {
            const std::size_t equals = existing.find('=');
            if (equals != std::string::npos &&
                SameRegistryName(std::string_view(existing).substr(0, equals), wanted)) {
                existing = line;
                return;
            }
        }
        key->lines.push_back(line);
    }

    // Removes the key with its values (every copy of it, not the keys below it); false when
    // it was not there.
    bool removeKey(std::string_view path) {
        const auto kept = std::remove_if(keys_.begin(), keys_.end(), [&](const Key& key) {
            return SameRegistryName(key.path, path);
        });
        const bool removed = kept != keys_.end();
        keys_.erase(kept, keys_.end());
        return removed;
    }

private:
    struct Key {
        std::string path;
        std::vector<std::string> lines;
    };

    const Key* findKey(std::string_view path) const {
        for (const Key& key : keys_)
            if (SameRegistryName(key.path, path))
                return &key;
        return nullptr;
    }
    Key* findKey(std::string_view path) {
        return const_cast<Key*>(std::as_const(*this).findKey(path));
    }

    std::vector<std::string> preamble_;
    std::vector<Key> keys_;
};

// The registry file's content; an empty registry when the file cannot be read.
inline RegistryText ReadClassRegistry(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream content;
    content << file.rdbuf();
    return RegistryText::parse(content.str());
}

inline std::string ClsidKey(const CLSID& clsid) {
    return "CLSID\\" + GuidToString(clsid);
}

inline std::optional<CLSID> ClsidFromProgId(const RegistryText& registry, std::string_view progId) {
    auto text = registry.value(std::string(progId) + "\\Clsid");
    return text ? GuidFromString(*text) : std::nullopt;
}

// The library file that serves clsid.
inline std::optional<std::string> InprocServerPath(const RegistryText& registry,
                                                   const CLSID& clsid) {
    return registry.value(ClsidKey(clsid) + "\\InprocServer32");
}

} // namespace ovapi
