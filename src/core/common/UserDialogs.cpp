#include "common/UserDialogs.h"

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"

namespace veldo {

std::string_view CaptionFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning: return "Warning";
        case MessageKind::Error: return "Error";
        case MessageKind::Info: return "Info";
        case MessageKind::Plain: break;
    }
    return msg::kAppTitle;
}

namespace {

// ".ptn" of "Ptn File(*.ptn)|*.ptn||": the first pattern after the first '|', without its '*'.
std::string FirstExtensionOf(std::string_view filter) {
    const auto bar = filter.find('|');
    if (bar == std::string_view::npos) return {};
    std::string_view pattern = filter.substr(bar + 1);
    pattern = pattern.substr(0, pattern.find_first_of(";|"));
    if (!pattern.starts_with("*.") || pattern.size() < 3) return {};
    return std::string(pattern.substr(1));
}

}  // namespace

std::optional<std::string> ChooseSaveFileWithExtension(UserDialogs& dialogs,
                                                       std::string_view filter,
                                                       std::string_view initialName) {
    auto path = dialogs.ChooseSaveFile(filter, initialName);
    const std::string extension = FirstExtensionOf(filter);
    if (!path || extension.empty() || EndsWithIgnoreCase(*path, extension)) return path;
    *path += extension;
    if (PathExists(*path) &&
        !dialogs.AskYesNo(FileNameOf(*path) + std::string(msg::kReplaceExistingTail)))
        return std::nullopt;
    return path;
}

}  // namespace veldo
