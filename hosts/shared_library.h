// SPDX-License-Identifier: MIT
// A dynamically loaded module, opened through the platform's loader
// (dlopen or LoadLibrary) and closed when the object goes.
#pragma once

#include <string>

namespace quenvale {

class shared_library {
public:
    // Loads `path`; throws std::runtime_error naming the file and the loader's reason.
    explicit shared_library(const std::string &path);
    ~shared_library();
    shared_library(const shared_library &) = delete;
    shared_library &operator=(const shared_library &) = delete;

    // Address of an exported symbol, or nullptr when the module has none.
    void *symbol(const char *name) const;

    // Like symbol(), cast to a function type; throws when it is missing.
    template <typename Fn>
    Fn function(const char *name) const {
        void *address = symbol(name);
        if (address == nullptr) missing(name);
        return reinterpret_cast<Fn>(address);
    }

    const std::string &path() const { return path_; }

private:
    [[noreturn]] void missing(const char *name) const;

    std::string path_;
    void *handle_;
};

} // namespace quenvale
