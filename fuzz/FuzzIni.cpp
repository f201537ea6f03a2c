// The settings store on any file text: the document's parse, reads of every key the program
// uses, a write and the text it rebuilds; then (for one input in sixteen) the same text as
// Cnfg_Pro.ini under the profile and the start-up load. A value written is read back as
// written, and so is the rebuilt text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "common/Text.h"
#include "settings/IniDocument.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

using namespace veldo;

namespace {

struct Key {
    const char* section;
    const char* key;
};

constexpr Key kKeys[] = {
    {keys::kPathSetting, keys::kPatternFolder},
    {keys::kPathSetting, keys::kKitFolder},
    {keys::kPathSetting, keys::kSongFolder},
    {keys::kPathSetting, keys::kConfigureFolder},
    {keys::kPathSetting, keys::kConfigureFile},
    {keys::kPathSetting, keys::kFolderForPlaySongs},
    {keys::kMidiDevice, keys::kMidiIn},
    {keys::kMidiDevice, keys::kMidiOut},
    {keys::kCustomize, keys::kIsGetFileInfo},
    {keys::kCustomize, keys::kIsCoverOrg},
    {keys::kBackup, keys::kSaveFolder},
    {keys::kBackup, keys::kDisplayIndex},
    {keys::kKit, "1"},
    {keys::kKeyConfiguration, "2"},
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the key that is written; the value is the last few bytes of the
    // text on one line.
    const Key& written = kKeys[data[0] % kKeyCount];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string value(text.substr(text.size() - std::min<std::size_t>(text.size(), 12)));
    for (char& c : value)
        if (c == '\n' || c == '\r' || c == '\0') c = '_';

    IniDocument doc = IniDocument::Parse(text);
    for (const Key& k : kKeys) {
        (void)doc.Value(k.section, k.key);
        (void)doc.SectionLines(k.section);
    }
    doc.SetValue(written.section, written.key, value);
    const auto read = doc.Value(written.section, written.key);
    VELDO_FUZZ_CHECK(read && *read == Trim(value));
    const std::string rebuilt = doc.Text();
    const IniDocument again = IniDocument::Parse(rebuilt);
    const auto reread = again.Value(written.section, written.key);
    VELDO_FUZZ_CHECK(reread && *reread == Trim(value));

    // The profile over the same text as a file, as the program starts with it: for one input
    // in sixteen (the first byte's top bits choose, so an input always runs the same way). The
    // profile reads the whole file again for every key, which makes this the slow part, and
    // the document above has already met the text.
    if ((data[0] & 0xF0) != 0xF0) return 0;
    static const std::string home = fuzz::ScratchSubfolder("home");
    static const std::string path = home + kSettingsFileName;
    fuzz::WriteScratchFile(path, std::span(data + 1, size - 1));
    SettingsProfile profile(path);
    (void)LoadStartupSettings(profile, home);
    (void)profile.GetUInt(keys::kMidiDevice, keys::kMidiIn, 7, 16);
    (void)profile.GetUInt(keys::kMidiDevice, keys::kMidiOut, 7, 2);
    char buffer[5];
    VELDO_FUZZ_CHECK(profile.GetString(keys::kPathSetting, keys::kKitFolder, buffer,
                                       sizeof buffer) <= sizeof buffer);
    (void)ReadRememberedFiles(profile, keys::kKit);
    (void)ReadFolderForPlaySongs(profile, home);
    VELDO_FUZZ_CHECK(profile.WriteString(written.section, written.key, value.c_str()));
    VELDO_FUZZ_CHECK(profile.GetString(written.section, written.key, "") == Trim(value));
    return 0;
}
