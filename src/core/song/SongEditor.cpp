/*
 * The Song page's editing model keeps the song, the text fields, the kind, the selected rows and
 * the row texts, and reports each change by pushing kSongChange flags to notifier_. Opening and
 * saving go through UserDialogs and the song file functions. A copy of the steps and of the
 * trimmed name field, taken at each load, save or New, is what IsModified compares against. Add
 * and Modify check the fields with CheckStep against the play folder before the song is touched.
 * The selection is kept sorted and free of duplicates, which Delete relies on to remove from the
 * back.
 */
#include "song/SongEditor.h"

#include <algorithm>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "song/SongFile.h"
#include "song/StepCheck.h"

namespace veldo {

SongEditor::SongEditor(UserDialogs& dialogs, std::string playFolder) : dialogs_(dialogs) {
    SetPlayFolder(std::move(playFolder));
    New();
}

void SongEditor::New() {
    song_ = Song();
    filePath_.clear();
    selection_.clear();
    RebuildRows();
    ResetFields();
    editable_ = true;
    // Taken after ResetFields, so the trimmed blank name field is the clean name and a fresh song
    // reads as unmodified.
    MarkClean();
    Changed(kSongChangeFields | kSongChangeRows | kSongChangeSelection | kSongChangeEditable);
}

void SongEditor::ResetFields() {
    TextRef(SongField::FileName) = " ";
    TextRef(SongField::SongName) = " ";
    TextRef(SongField::PatternNo) = "1";
    TextRef(SongField::FillTime) = " ";
    fillEnabled_ = false;
    kind_ = StepKind::kMainA;
}

bool SongEditor::Open() {
    const auto path = dialogs_.ChooseOpenFile(kSongFileFilter);
    if (!path) return false;
    return OpenPath(*path);
}

bool SongEditor::OpenPath(const std::string& path) {
    // The mark first, so that nothing else of a foreign file is read.
    if (!HasSongMagic(path)) {
        Show(std::string(msg::kIncorrectFormatFile) + FileNameOf(path));
        return false;
    }
    // Read before New: a file that cannot be read whole leaves the song being edited as it was.
    Song loaded;
    if (const Status s = LoadSong(path, loaded); !s) {
        Show(s.message());
        return false;
    }
    New();
    song_ = std::move(loaded);
    filePath_ = path;
    TextRef(SongField::FileName) = FileNameOf(path);
    TextRef(SongField::SongName) = song_.name();
    RebuildRows();
    // The clean copy is taken only after the name field holds the loaded name, so a song that was
    // just opened reports unmodified.
    MarkClean();
    Changed(kSongChangeFields | kSongChangeRows);
    return true;
}

// Returns the trimmed name to save under, or nothing after showing why; an empty step list is
// refused before the name is looked at.
std::optional<std::string> SongEditor::CheckForSave() {
    if (song_.empty()) {
        Show(msg::kSongNoItemInListBox);
        return std::nullopt;
    }
    std::string name = Trim(Text(SongField::SongName));
    if (!IsValidName(name)) {
        Show(msg::kSongName);
        return std::nullopt;
    }
    return name;
}

bool SongEditor::SaveAs() {
    const auto name = CheckForSave();
    if (!name) return false;
    const auto path = ChooseSaveFileWithExtension(dialogs_, kSongFileFilter, kSongInitialName);
    // Cancelling the save dialog returns false without a message.
    return path && WriteFile(*name, *path);
}

bool SongEditor::WriteFile(const std::string& name, const std::string& path) {
    // The song takes the checked name even when the write then fails.
    song_.setName(name);
    if (!SaveSong(song_, path)) {
        Show(std::string(msg::kWriteFailed) + path);
        return false;
    }
    filePath_ = path;
    TextRef(SongField::FileName) = FileNameOf(path);
    MarkClean();
    Changed(kSongChangeFields);
    return true;
}

void SongEditor::MarkClean() {
    cleanSteps_ = song_.steps();
    cleanName_ = Trim(Text(SongField::SongName));
}

bool SongEditor::IsModified() const {
    return song_.steps() != cleanSteps_ || Trim(Text(SongField::SongName)) != cleanName_;
}

// Hands the modified state, the current file name (empty for a song never saved) and a save action
// to the shared veldo::MayDropChanges; the action uses Save As when there is no file yet,
// otherwise it rewrites the current file after the same checks.
bool SongEditor::MayDropChanges() {
    return veldo::MayDropChanges(dialogs_, IsModified(),
                                 filePath_.empty() ? std::string() : FileNameOf(filePath_), [this] {
                                     if (filePath_.empty()) return SaveAs();
                                     const auto name = CheckForSave();
                                     return name && WriteFile(*name, filePath_);
                                 });
}

bool SongEditor::Add() {
    // When the page is not editable, Add and Modify do nothing and show nothing.
    if (!editable_) return false;
    StepInput in;
    in.edit = StepEdit::kAdd;
    in.stepCount = song_.size();
    in.patternText = Text(SongField::PatternNo);
    in.kind = kind_;
    in.fillText = Text(SongField::FillTime);
    in.playFolder = playFolder_;
    const StepCheckResult checked = CheckStep(in);
    if (!checked.status) {
        Show(checked.status.message());
        return false;
    }
    // The new step goes before the first selected row, or at the end when none is selected (-1),
    // and then it becomes the only selected row. With rows {2,5} selected in 6 steps, the step
    // becomes row 2 and the selection is {2}; with none selected it becomes row 6 and the
    // selection is {6}.
    const int before = FirstSelectedRow();
    // insert fails only when the song is already full, and no message is shown for that here.
    if (!song_.insert(before, checked.step)) return false;
    RebuildRows();
    selection_ = {before >= 0 ? before : static_cast<int>(song_.size()) - 1};
    Changed(kSongChangeRows | kSongChangeSelection);
    return true;
}

bool SongEditor::Modify() {
    if (!editable_) return false;
    // Only the first selected row is replaced, even when several are selected; unlike Delete,
    // having no selection fails without a message.
    const int row = FirstSelectedRow();
    if (row < 0) return false;
    StepInput in;
    in.edit = StepEdit::kModify;
    in.stepCount = song_.size();
    in.patternText = Text(SongField::PatternNo);
    in.kind = kind_;
    in.fillText = Text(SongField::FillTime);
    in.playFolder = playFolder_;
    const StepCheckResult checked = CheckStep(in);
    if (!checked.status) {
        Show(checked.status.message());
        return false;
    }
    if (!song_.replace(row, checked.step)) return false;
    RebuildRows();
    Changed(kSongChangeRows);
    return true;
}

bool SongEditor::Delete() {
    if (selection_.empty()) {
        Show(msg::kSongNoItemSelected);
        return false;
    }
    // From the last row up, so that the rows still to go keep their indexes.
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) song_.remove(*it);
    selection_.clear();
    RebuildRows();
    Changed(kSongChangeRows | kSongChangeSelection);
    return true;
}

// Drops rows outside the song, then sorts and removes duplicates: with 5 steps, {4,-1,2,4,9}
// becomes {2,4}. Changed fires only when the result differs from the current selection.
void SongEditor::SetSelection(std::vector<int> rows) {
    const int count = static_cast<int>(song_.size());
    std::erase_if(rows, [count](int r) { return r < 0 || r >= count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows == selection_) return;
    selection_ = std::move(rows);
    Changed(kSongChangeSelection);
}

// Adds the row to the selection in sorted place and loads that step's kind, pattern and fill into
// the fields; clicking an already selected row keeps it selected and still reloads the fields. A
// row that names no step does nothing.
void SongEditor::ClickRow(int row) {
    const auto step = song_.get(row);
    if (!step) return;
    if (!std::binary_search(selection_.begin(), selection_.end(), row)) {
        selection_.insert(std::upper_bound(selection_.begin(), selection_.end(), row), row);
        Changed(kSongChangeSelection);
    }
    kind_ = KindOf(*step);
    TextRef(SongField::PatternNo) = PatternFieldText(*step);
    TextRef(SongField::FillTime) = FillFieldText(*step);
    fillEnabled_ = FillFieldForKind(kind_).enabled;
    Changed(kSongChangeFields);
}

void SongEditor::SelectOnly(int row) {
    std::vector<int> rows;
    // An out-of-range row such as -1 clears the selection.
    if (row >= 0 && static_cast<std::size_t>(row) < song_.size()) rows.push_back(row);
    if (rows == selection_) return;
    selection_ = std::move(rows);
    Changed(kSongChangeSelection);
}

void SongEditor::ChooseKind(StepKind kind) {
    kind_ = kind;
    const FillField fill = FillFieldForKind(kind);
    // The fill field is overwritten with the kind's text, so a fill time typed under another kind
    // is lost.
    TextRef(SongField::FillTime) = fill.text;
    fillEnabled_ = fill.enabled;
    Changed(kSongChangeFields);
}

void SongEditor::SetText(SongField field, std::string_view text) {
    // FileName changes only through opening and saving, never through typing; unchanged text sends
    // no notice.
    if (field == SongField::FileName || Text(field) == text) return;
    TextRef(field) = std::string(text);
    Changed(kSongChangeFields);
}

void SongEditor::SetEditable(bool editable) {
    if (editable == editable_) return;
    editable_ = editable;
    Changed(kSongChangeEditable);
}

void SongEditor::SetPlayFolder(std::string folder) {
    // "/music" and "/music/" count as the same folder; an empty folder stays empty and gets no
    // '/'.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (folder == playFolder_) return;
    playFolder_ = std::move(folder);
    Changed(kSongChangeFolder);
}

bool SongEditor::BrowsePlayFolder() {
    const auto chosen = dialogs_.ChooseFolder(msg::kSongBrowsePlayFolder, playFolder_);
    // A cancelled dialog or an empty choice keeps the current folder.
    if (!chosen || chosen->empty()) return false;
    SetPlayFolder(*chosen);
    return true;
}

// Each row text is built from its index and its step, so all rows are rebuilt after an insert or
// delete shifts the indexes.
void SongEditor::RebuildRows() {
    rows_.clear();
    for (std::size_t i = 0; i < song_.size(); ++i)
        rows_.push_back(StepRowTexts(i, song_.steps()[i]));
}

void SongEditor::Show(std::string_view message) { dialogs_.ShowMessage(message); }

void SongEditor::Changed(unsigned what) { notifier_.Push({what}); }

}  // namespace veldo
