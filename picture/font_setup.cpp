// SPDX-License-Identifier: MIT
#include "font_setup.h"

#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quenvale {
namespace {

// Asking fontconfig itself would load the default configuration, and print
// its error, so the file is looked for where fontconfig looks for it.
bool has_configuration() {
    if (std::getenv("FONTCONFIG_FILE") != nullptr) return true; // the user's to get right
    std::string folders = std::getenv("FONTCONFIG_PATH") != nullptr ? std::getenv("FONTCONFIG_PATH") : "";
    folders += ":" FONTCONFIG_DEFAULT_FOLDER;
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && access((folder + "/fonts.conf").c_str(), R_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void set_up_fonts() {
    static const bool configured = has_configuration();
    if (configured) return;
    // Fonts added one by one, unlike font folders, need no cache folder,
    // which such a machine may not have writable either.
    FcConfig *config = FcConfigCreate();
    if (config == nullptr || !FcConfigSetCurrent(config)) return;
    FcConfigDestroy(config); // the current configuration keeps its own reference
    namespace fs = std::filesystem;
    for (const char *folder : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        std::error_code error;
        for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string extension = entry->path().extension().string();
            if (extension == ".ttf" || extension == ".otf" || extension == ".ttc")
                FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(entry->path().c_str()));
        }
    }
}

} // namespace quenvale
