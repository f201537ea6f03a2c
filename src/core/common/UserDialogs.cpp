/*
 * Supplies the parts of the dialog seam that need no real dialog: a caption for each message kind,
 * Cancel as the default answer to the save question, the save-or-drop decision an editor makes
 * before losing changes, and a save-file chooser that adds the filter's first extension.
 * ExtensionsOf parses the filter text that ChooseSaveFileWithExtension receives. Both helpers act
 * only through the UserDialogs they are given.
 */
#include "common/UserDialogs.h"

#include <algorithm>
#include <vector>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"

namespace veldo {

std::string_view CaptionFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return "Warning";
        case MessageKind::Error:
            return "Error";
        case MessageKind::Info:
            return "Info";
        case MessageKind::Plain:
            break;
    }
    // Plain, and any value outside the four kinds, fall through to the application title.
    return msg::kAppTitle;
}

SaveChoice UserDialogs::AskSaveChanges(std::string_view, std::string_view) {
    return SaveChoice::Cancel;
}

bool MayDropChanges(UserDialogs& dialogs, bool modified, std::string_view name,
                    const std::function<bool()>& save) {
    if (!modified) return true;
    const std::string question = std::string(msg::kSaveChangesHead) +
                                 std::string(name.empty() ? msg::kUntitled : name) +
                                 std::string(msg::kSaveChangesTail);
    switch (dialogs.AskSaveChanges(question)) {
        case SaveChoice::Save:
            // The action goes on only when the editor's save reports the file written; a failed or
            // abandoned save stops it, as Cancel does.
            return save();
        case SaveChoice::Discard:
            return true;
        case SaveChoice::Cancel:
            break;
    }
    return false;
}

namespace {

// The extensions a filter's patterns name, in order: ".wav", ".flac" of
// "WAV File(*.wav)|*.wav|FLAC File(*.flac)|*.flac||" (the text after each '|' but the last).
std::vector<std::string> ExtensionsOf(std::string_view filter) {
    std::vector<std::string> extensions;
    std::size_t at = filter.find('|');
    while (at != std::string_view::npos) {
        // end is the '|' that closes this pattern list. It is npos when the filter lacks a closing
        // '|', and then the rest of the text is the list.
        const std::size_t end = filter.find('|', at + 1);
        std::string_view patterns = filter.substr(
            at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
        while (!patterns.empty()) {
            // Splits on ';', so "*.mid;*.midi" gives ".mid" then ".midi"; a pattern that is not
            // "*." followed by at least one character adds nothing.
            const std::string_view pattern = patterns.substr(0, patterns.find(';'));
            if (pattern.starts_with("*.") && pattern.size() > 2)
                extensions.emplace_back(pattern.substr(1));
            // Removing one more than the pattern's length also drops its ';'. The cap makes the
            // last pattern empty the view.
            patterns.remove_prefix(std::min(patterns.size(), pattern.size() + 1));
        }
        // A description follows each pattern list.
        at = end == std::string_view::npos ? end : filter.find('|', end + 1);
    }
    return extensions;
}

}  // namespace

std::optional<std::string> ChooseSaveFileWithExtension(UserDialogs& dialogs,
                                                       std::string_view filter,
                                                       std::string_view initialName) {
    auto path = dialogs.ChooseSaveFile(filter, initialName);
    const std::vector<std::string> extensions = ExtensionsOf(filter);
    // A cancelled dialog, or a filter with no "*.x" pattern, passes the answer through unchanged.
    if (!path || extensions.empty()) return path;
    for (const std::string& extension : extensions)
        if (EndsWithIgnoreCase(*path, extension)) return path;
    *path += extensions.front();
    // The dialog asked only about the name typed, so the name made by adding the extension is
    // checked here; No returns nothing, as a cancel does.
    if (PathExists(*path) &&
        !dialogs.AskYesNo(FileNameOf(*path) + std::string(msg::kReplaceExistingTail)))
        return std::nullopt;
    return path;
}

}  // namespace veldo
