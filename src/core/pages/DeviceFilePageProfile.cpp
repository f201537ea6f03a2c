/*
 * Holds one fixed profile for each of the four device file pages and looks profiles up by file
 * kind, by extension or by the extension of a path. The extension and path lookups first resolve a
 * FileKind and then go through ProfileFor. ProfileFor never fails: a kind id that no entry carries
 * gets the Kit profile. ConfigurationRemark derives the Configuration page's Remark cell from a
 * file name alone.
 */
#include "pages/DeviceFilePageProfile.h"

#include <array>
#include <cctype>

#include "common/Messages.h"
#include "common/Text.h"

namespace veldo {

// ---- Texts of the four device file pages --------------------------------------------------
// This table is the one place of the pages' own texts (open-file filters, folder-browser
// titles, name-rule, protection and Edit messages, the Remark cells); only the Kit page's Edit
// message was already shared with the kit editor.
namespace {

// Column strings are "title,width;..." sets. The narrowed sets shrink only File Size, for example
// from 106 to 89 on a local Kit list, which leaves room for the scroll bar.
constexpr std::string_view kWideColumns = "No,50;File Name,150;File Size,106";
constexpr std::string_view kLocalNarrowed = "No,50;File Name,150;File Size,89";
constexpr std::string_view kConfigLocalNarrowed = "No,50;File Name,150;File Size,101";
constexpr std::string_view kDeviceNarrowed = "No,50;File Name,150;File Size,100";
// The Configuration device list has four columns, including Remark. This one string serves as both
// its wide and narrowed set, which matches its deviceNarrowAbove of none.
constexpr std::string_view kConfigDeviceColumns = "No,50;File Name,110;File Size,76;Remark,70";

constexpr std::string_view kRemarkDefault = "default";
constexpr std::string_view kRemarkUser = "user";

// Entry i refers to kFileKinds[i]. Entry 0 is also what ProfileFor falls back to. For
// Configuration, number 1 is protected and numbers above 2 fail the name rule, so only 002 can be
// downloaded. Song has no protected numbers, so its protection message is never shown. Only Kit
// sets editsFirstOfName. Configuration's empty edit message makes Edit without a row do nothing.
constexpr std::array<DeviceFilePageProfile, 4> kProfiles = {{
    {.kind = &kFileKinds[0],
     .highestNumber = 100,
     .protectedUpTo = 50,
     .localNarrowAbove = 11,
     .deviceNarrowAbove = 12,
     .localColumns = kWideColumns,
     .localColumnsNarrowed = kLocalNarrowed,
     .deviceColumns = kWideColumns,
     .deviceColumnsNarrowed = kDeviceNarrowed,
     .deviceRemarkColumn = false,
     .addFilter = "Kit File(*.kit)|*.kit||",
     .folderBrowserTitle = "Please select a folder with kit files",
     .nameRuleMessage = "The correct format of kit file name is: Kitxxx.kit \n"
                        "xxx is the file number and can be 001 - 100",
     .protectionMessage = "Kit file number[1,50] be protected",
     .editMessage = msg::kKitSelectToEdit,
     .editsFirstOfName = true},
    {.kind = &kFileKinds[1],
     .highestNumber = 100,
     .protectedUpTo = 50,
     .localNarrowAbove = 9,
     .deviceNarrowAbove = 9,
     .localColumns = kWideColumns,
     .localColumnsNarrowed = kLocalNarrowed,
     .deviceColumns = kWideColumns,
     .deviceColumnsNarrowed = kDeviceNarrowed,
     .deviceRemarkColumn = false,
     .addFilter = "Pattern File(*.ptn)|*.ptn||",
     .folderBrowserTitle = "Please select a folder with pattern files",
     .nameRuleMessage = "The correct format of pattern file name is: Ptnxxx.ptn \n"
                        "xxx is the file number and can be 001 - 100",
     .protectionMessage = "Pattern file number[1,50] be protected",
     .editMessage = "Please select a pattern file to edit"},
    {.kind = &kFileKinds[2],
     .highestNumber = 100,
     .protectedUpTo = std::nullopt,
     .localNarrowAbove = 10,
     .deviceNarrowAbove = 12,
     .localColumns = kWideColumns,
     .localColumnsNarrowed = kLocalNarrowed,
     .deviceColumns = kWideColumns,
     .deviceColumnsNarrowed = kDeviceNarrowed,
     .deviceRemarkColumn = false,
     .addFilter = "Song File(*.song)|*.song||",
     .folderBrowserTitle = "Please select a folder with song files",
     .nameRuleMessage = "The correct format of song file name is: Songxxx.song \n"
                        "xxx is the file number and can be 001 - 100",
     .protectionMessage = {},
     .editMessage = "Please select a song file to edit "},
    {.kind = &kFileKinds[3],
     .highestNumber = 2,
     .protectedUpTo = 1,
     .localNarrowAbove = 10,
     .deviceNarrowAbove = std::nullopt,
     .localColumns = kWideColumns,
     .localColumnsNarrowed = kConfigLocalNarrowed,
     .deviceColumns = kConfigDeviceColumns,
     .deviceColumnsNarrowed = kConfigDeviceColumns,
     .deviceRemarkColumn = true,
     .addFilter = "Key Mapping File(*.map)|*.map||",
     .folderBrowserTitle = "Please select a folder with configure files",
     .nameRuleMessage = "The correct format of configure file name is: Configxxx.map \n"
                        "xxx is the file number and can be 002 only",
     .protectionMessage = "Configure file number must be 002 only",
     .editMessage = {}},
}};
// ---- end of the pages' texts ----------------------------------------------------------------

}  // namespace

// This is a linear scan over the four entries by kind id. An id that matches none of them returns
// the Kit entry instead of failing.
const DeviceFilePageProfile& ProfileFor(FileKindId kind) {
    for (const auto& profile : kProfiles)
        if (profile.kind->id == kind) return profile;
    return kProfiles[0];
}

const DeviceFilePageProfile* ProfileForExtension(std::string_view extension) {
    // An extension that names no kind yields null rather than the Kit fallback, because ProfileFor
    // is reached only with a known kind.
    const FileKind* kind = FileKindForExtension(extension);
    return kind ? &ProfileFor(kind->id) : nullptr;
}

const DeviceFilePageProfile* ProfileForPath(std::string_view path) {
    // A path whose extension names no kind yields null.
    const FileKind* kind = FileKindForPath(path);
    return kind ? &ProfileFor(kind->id) : nullptr;
}

std::string_view ConfigurationRemark(std::string_view name) {
    // This is a plain substring test. "Config001.map" gives default and "Config002.map" gives
    // user, and "001" anywhere in the name counts.
    return name.find("001") != std::string_view::npos ? kRemarkDefault : kRemarkUser;
}

}  // namespace veldo
