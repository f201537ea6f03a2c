#pragma once
// Which local files a device file page may send to the module. The module stores files only
// under names of its own scheme (prefix and three-digit number) and keeps some numbers for its
// factory content, so a download is checked before anything is sent.

#include <string>
#include <string_view>

#include "common/Status.h"
#include "pages/DeviceFilePageProfile.h"

namespace veldo {

// The part of `path` after its last '/', without the text from its last '.' on:
// "/a/Kit051.kit" -> "Kit051".
std::string RuleBaseName(std::string_view path);

// The base name is printable ASCII, begins with the profile's prefix (letter case counts) and
// ends in three characters that are all digits or '-' and whose decimal value is from 1 to the
// profile's highest number. What stands between prefix and number, and the extension, are not
// looked at otherwise.
bool FollowsNameRule(const DeviceFilePageProfile& profile, std::string_view path);

// The decimal value of the base name's last three characters (of the whole base name when it
// is shorter).
int FileNumberOf(std::string_view path);

// True when the page never sends a file of this number.
bool IsProtectedNumber(const DeviceFilePageProfile& profile, int number);

// Both tests in the order a download makes them: the rule message, then the protection
// message.
Status CheckDownloadName(const DeviceFilePageProfile& profile, std::string_view path);

}  // namespace veldo
