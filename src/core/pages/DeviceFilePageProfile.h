#pragma once
// What differs between the four device file pages (Kit, Pattern, Song, Configuration): the
// file kind, where its files live, which names the module accepts, how the lists look and the
// page's own texts. Everything else a device file page does is the same for all four.

#include <optional>
#include <string>
#include <string_view>

#include "settings/FileKinds.h"

namespace veldo {

struct DeviceFilePageProfile {
    // Extension, module prefix, folder setting and remembered list. Update keeps the module's
    // names that end in the kind's dotted extension, in any letter case.
    const FileKind* kind;

    // The file-name rule (the name starts with the kind's module prefix, in this letter case)
    // and the protected numbers of a download.
    int highestNumber;                 // highest file number the rule accepts
    std::optional<int> protectedUpTo;  // numbers at or below this are never sent

    // Column sets ("title,width;..."): a list with more rows than its threshold needs room for
    // the scroll bar and takes the narrowed set.
    int localNarrowAbove;
    std::optional<int> deviceNarrowAbove;  // none: the device list never narrows
    std::string_view localColumns;
    std::string_view localColumnsNarrowed;
    std::string_view deviceColumns;
    std::string_view deviceColumnsNarrowed;
    bool deviceRemarkColumn;  // the device rows carry a Remark cell

    // The page's texts. An empty edit message means Edit without a row does nothing.
    std::string_view addFilter;
    std::string_view folderBrowserTitle;
    std::string_view nameRuleMessage;
    std::string_view protectionMessage;
    std::string_view editMessage;
    // Edit takes the first file of the selected row's name (of two same-named rows from
    // different folders, the upper one), as the Kit page always has; the other pages take the
    // selected row's own file.
    bool editsFirstOfName = false;
};

const DeviceFilePageProfile& ProfileFor(FileKindId kind);

// The profile whose extension is `extension` (without the dot, any letter case), or null.
const DeviceFilePageProfile* ProfileForExtension(std::string_view extension);
// The profile of the extension of the file named at the end of `path` (after its last '.').
const DeviceFilePageProfile* ProfileForPath(std::string_view path);

// The Remark cell of a module file on the Configuration page: the module's default
// configuration is file 001, every other one is the user's.
std::string_view ConfigurationRemark(std::string_view name);

}  // namespace veldo
