/*
 * Picks the soundfont path: the setting, else the first system soundfont found on disk.
 */
#include "synth/SoundfontChoice.h"

#include <filesystem>

namespace veldo {

std::string ChooseSoundfont(const std::string& setting) {
    if (!setting.empty()) return setting;
    std::error_code error;
    // An error while checking a path counts as not found.
    for (const char* path : {kSystemSoundfont, kSmallSystemSoundfont})
        if (std::filesystem::is_regular_file(path, error)) return path;
    return kSystemSoundfont;
}

}  // namespace veldo
