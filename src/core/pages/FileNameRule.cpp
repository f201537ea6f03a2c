#include "pages/FileNameRule.h"

#include "common/Text.h"

namespace veldo {

namespace {
std::string_view LastThree(std::string_view base) {
    return base.size() <= 3 ? base : base.substr(base.size() - 3);
}
}  // namespace

std::string RuleBaseName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

bool FollowsNameRule(const DeviceFilePageProfile& profile, std::string_view path) {
    const std::string base = RuleBaseName(path);
    // The name goes into a SysEx header: only printable ASCII can travel there.
    if (!base.starts_with(profile.kind->modulePrefix) || base.size() < 3 || !IsPrintableAscii(base))
        return false;
    // Files are numbered from 001: a number below 1 would name no file of the module (the
    // module's own numbers start at 000, one below ours).
    const std::string_view number = LastThree(base);
    if (!IsNumberText(number)) return false;
    const int value = NumberValue(number);
    return value >= 1 && value <= profile.highestNumber;
}

int FileNumberOf(std::string_view path) { return NumberValue(LastThree(RuleBaseName(path))); }

bool IsProtectedNumber(const DeviceFilePageProfile& profile, int number) {
    return profile.protectedUpTo && number <= *profile.protectedUpTo;
}

Status CheckDownloadName(const DeviceFilePageProfile& profile, std::string_view path) {
    if (!FollowsNameRule(profile, path)) return Status::Fail(std::string(profile.nameRuleMessage));
    if (IsProtectedNumber(profile, FileNumberOf(path)))
        return Status::Fail(std::string(profile.protectionMessage));
    return Status::Ok();
}

}  // namespace veldo
