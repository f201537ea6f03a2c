/*
 * Keeps the module's whole list from the last Get Info and rebuilds the shown rows from it on each
 * display change, so a row's Index keeps its place in the whole list. Selection lives in each
 * row's flag plus the All flag. An upload run requests each selected file in turn and reports
 * every State, selection and progress change through the callbacks; the other operations change
 * rows silently for the widget to redraw.
 */
#include "pages/BackupPage.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "settings/FileKinds.h"

namespace veldo {

namespace {

// The Display box's kinds after "All Files", in its order.
constexpr FileKindId kDisplayedKinds[] = {FileKindId::Pattern, FileKindId::Kit, FileKindId::Song,
                                          FileKindId::Configuration};
// One past the four Display kinds, an index the box does not offer, mapped to "bin".
constexpr int kBinFilterIndex = 5;

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The part of a module name after its first '.', in lower case ("" without a '.').
std::string ExtensionPart(const std::string& name) {
    const auto dot = name.find('.');
    return dot == std::string::npos ? std::string() : ToLower(name.substr(dot + 1));
}

}  // namespace

// Index 5 is handled before the range check; 1 to 4 pick kDisplayedKinds[index - 1], so 3 gives
// the Song kind's extension, while a negative index or one above 5 gives an empty filter.
std::string_view BackupFilterFor(int displayIndex) {
    if (displayIndex == 0) return "*";
    if (displayIndex == kBinFilterIndex) return "bin";
    if (displayIndex < 0 || displayIndex > static_cast<int>(std::size(kDisplayedKinds))) return {};
    return FileKindOf(kDisplayedKinds[displayIndex - 1]).extension;
}

namespace {

// Each sRGB channel is made linear: values up to 0.04045 lie on the straight segment, the rest on
// the 2.4 power curve; the weights sum to 1, so white gives 1 and black 0.
double RelativeLuminance(Rgb c) {
    const auto linear = [](std::uint8_t value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

}  // namespace

// The lighter luminance always goes on top, so the ratio is at least 1; white on black gives (1 +
// 0.05) / (0 + 0.05) = 21.
double ContrastRatio(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Only a "No" state gets its own colour; "Yes" and empty cells keep the list's.
std::optional<Rgb> StateTextColour(const BackupRow& row) {
    if (row.state == msg::kBackupNo) return kBackupFailedStateColour;
    return std::nullopt;
}

BackupPage::BackupPage(FileTransfer& transfer, UserDialogs& dialogs, SettingsProfile& store,
                       std::string programFolder)
    : transfer_(transfer), dialogs_(dialogs), programFolder_(std::move(programFolder)) {
    saveFolder_ = ReadBackupSaveFolder(store, programFolder_);
    isCustom_ = store.GetBool(keys::kBackup, keys::kIsCustom, false);
    displayIndex_ = static_cast<int>(store.GetUInt(keys::kBackup, keys::kDisplayIndex, 0, 10));
}

bool BackupPage::GetInfo() {
    // The flag is set before the transfer, so a failed listing still counts as Get Info done;
    // rows_ is rebuilt only on success, so after a failure the shown rows stay as they were.
    getInfoDone_ = true;
    names_.clear();
    sizes_.clear();
    if (!transfer_.GetFileNames(names_, sizes_)) {
        // The engine leaves nothing of a failed listing behind; neither do we.
        names_.clear();
        sizes_.clear();
        dialogs_.ShowMessage(msg::kGetFileInfoFailed);
        return false;
    }
    Refilter();
    return true;
}

void BackupPage::SetDisplayIndex(int displayIndex) {
    displayIndex_ = displayIndex;
    Refilter();
}

// Index is the position in the whole list plus 1: with a.kit, b.ptn, c.kit and filter "kit" the
// rows are 1 and 3. The extension starts after the first '.', so "x.y.kit" compares as "y.kit".
// Rebuilding drops every selection and State.
void BackupPage::Refilter() {
    rows_.clear();
    const std::string_view filter = Filter();
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (filter != "*" && ExtensionPart(names_[i]) != filter) continue;
        rows_.push_back(
            {std::to_string(i + 1), names_[i], i < sizes_.size() ? sizes_[i] : "", "", false});
    }
}

void BackupPage::SetSaveFolder(std::string folder) { saveFolder_ = WithSlash(std::move(folder)); }

bool BackupPage::BrowseSaveFolder() {
    if (!isCustom_) return false;
    const auto chosen = dialogs_.ChooseFolder(msg::kSelectSaveFolderPrompt, saveFolder_);
    // A cancelled dialog or an empty choice leaves the folder as it was.
    if (!chosen || chosen->empty()) return false;
    saveFolder_ = WithSlash(*chosen);
    return true;
}

bool BackupPage::SetAll(bool ticked) {
    if (ticked && rows_.empty()) {
        dialogs_.ShowMessage(msg::kNoItemInListBox);
        ticked = false;
    }
    allTicked_ = ticked;
    // The flags are set directly, without the row callback; the widget redraws from Rows().
    for (auto& row : rows_) row.selected = ticked;
    return allTicked_;
}

void BackupPage::SetSelection(const std::vector<int>& selectedRows) {
    for (auto& row : rows_) row.selected = false;
    for (int row : selectedRows)
        if (row >= 0 && static_cast<std::size_t>(row) < rows_.size())
            rows_[static_cast<std::size_t>(row)].selected = true;
}

void BackupPage::ListClicked(const std::vector<int>& selectedRows) {
    SetSelection(selectedRows);
    if (!allTicked_) return;
    // The selection is read before SetAll(false) clears it: with All ticked and rows 2 and 5
    // selected, only row 2 stays selected.
    const auto selected = SelectedRows();
    SetAll(false);
    if (!selected.empty()) rows_[static_cast<std::size_t>(selected.front())].selected = true;
}

std::vector<int> BackupPage::SelectedRows() const {
    std::vector<int> selected;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].selected) selected.push_back(static_cast<int>(i));
    return selected;
}

bool BackupPage::Upload(const Settings& settings) {
    const bool ok = RunUpload(settings);
    // However the run ended: the progress bar back to 0, and a ticked All unticked.
    SetProgress(0, progressMaximum_);
    // Unticking goes through SetRowSelected, so each row that actually changes is reported.
    if (allTicked_) {
        allTicked_ = false;
        for (std::size_t i = 0; i < rows_.size(); ++i) SetRowSelected(i, false);
    }
    return ok;
}

bool BackupPage::RunUpload(const Settings& settings) {
    if (!getInfoDone_) {
        dialogs_.ShowMessage(msg::kPressGetInfoFirst);
        return false;
    }
    if (saveFolder_.empty()) {
        dialogs_.ShowMessage(msg::kSelectSaveFolder);
        return false;
    }
    if (!transfer_.ProbeDevice()) {
        dialogs_.ShowMessage(msg::kConnectFailed);
        return false;
    }
    const std::vector<int> selected = SelectedRows();
    // States are cleared and the bar set to 0 of the selected count before any row is tried.
    for (std::size_t i = 0; i < rows_.size(); ++i) SetRowState(i, "");
    SetProgress(0, static_cast<int>(selected.size()));
    if (rows_.empty()) {
        dialogs_.ShowMessage(msg::kNoItemSelectedDownload);
        return false;
    }
    int processed = 0;
    // processed counts every row reached, kept ones included, though only a transferred row moves
    // the bar; the first false from UploadRow ends the run and leaves later rows untouched.
    for (int row : selected) {
        ++processed;
        if (!UploadRow(static_cast<std::size_t>(row), processed, settings)) return false;
    }
    // Reached only when rows exist but none is selected.
    if (selected.empty()) dialogs_.ShowMessage(msg::kNoItemSelectedDownload);
    return !selected.empty();
}

bool BackupPage::UploadRow(std::size_t row, int processed, const Settings& settings) {
    const std::string name = rows_[row].name;
    const std::string target = WithSlash(saveFolder_) + name;
    // An existing target is overwritten without asking only when isCoverOrg is set; answering No
    // returns true, so the run goes on with that row's State empty and the bar unmoved.
    if (PathExists(target) && !settings.isCoverOrg) {
        const std::string question = std::string(msg::kFileExistsQuestion) + target +
                                     std::string(msg::kFileExistsQuestionTail);
        if (!dialogs_.AskYesNo(question, CaptionFor(MessageKind::Warning))) return true;
    }
    transfer_.SetReceiveFolder(saveFolder_);
    if (!transfer_.RequestFile(name)) {
        // A failed request marks the row No, names the file and ends the whole run.
        SetRowState(row, msg::kBackupNo);
        dialogs_.ShowMessage(std::string(msg::kUploadFileFailed) + name);
        return false;
    }
    // The file has arrived: the row is done.
    SetRowState(row, msg::kBackupYes);
    SetRowSelected(row, false);
    SetProgress(processed, progressMaximum_);
    return true;
}

void BackupPage::SetRowState(std::size_t row, std::string_view state) {
    // An unchanged value sends no callback, so clearing States that are already empty reports
    // nothing.
    if (rows_[row].state == state) return;
    rows_[row].state = std::string(state);
    if (rowChanged_) rowChanged_(static_cast<int>(row), rows_[row]);
}

void BackupPage::SetRowSelected(std::size_t row, bool selected) {
    if (rows_[row].selected == selected) return;
    rows_[row].selected = selected;
    if (rowChanged_) rowChanged_(static_cast<int>(row), rows_[row]);
}

void BackupPage::SetProgress(int position, int maximum) {
    progressPosition_ = position;
    progressMaximum_ = maximum;
    if (progressChanged_) progressChanged_(position, maximum);
}

}  // namespace veldo
