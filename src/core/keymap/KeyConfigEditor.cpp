/*
 * Keeps the key-mapping table as display strings and turns it into a KeyMapping through Mapping(),
 * which IsModified compares with clean_, the snapshot taken at construction, after each successful
 * load and after each successful write. Every load goes through LoadFile, which moves currentPath_
 * and calls the hooks before reading. Save and the save offered by MayDropChanges pass through
 * CheckForSave and then WriteFile. Each change ends with Push, so views redraw what the mask
 * names.
 */
#include "keymap/KeyConfigEditor.h"

#include <algorithm>
#include <utility>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"

namespace veldo {

namespace {

// Keeps at most `limit` characters from the front, e.g. Cut("ABCDEFGHIJ", 8) gives "ABCDEFGH";
// shorter text comes back whole.
std::string Cut(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, std::min(text.size(), limit)));
}

// Drops indexes outside 0..rowCount-1, then sorts and removes duplicates, e.g. {3, -1, 3, 20, 0}
// with 15 rows gives {0, 3}; SetSelection's binary_search relies on this ascending, duplicate-free
// order.
std::vector<int> Normalised(std::vector<int> rows, std::size_t rowCount) {
    std::erase_if(rows, [&](int r) { return r < 0 || static_cast<std::size_t>(r) >= rowCount; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

KeyConfigEditor::KeyConfigEditor(UserDialogs& dialogs, std::string factoryFile,
                                 ConfigureFileHooks hooks)
    : dialogs_(dialogs), factoryFile_(std::move(factoryFile)), hooks_(std::move(hooks)) {
    const KeyMapping defaults = DefaultKeyMapping();
    for (std::size_t i = 0; i < defaults.rows.size(); ++i) {
        const KeyMapRow& row = defaults.rows[i];
        const int note = row.outNote.value_or(0);
        rows_.push_back({std::to_string(i + 1), row.trigger, std::to_string(note), NoteName(note)});
    }
    // Taking the snapshot here makes the default table count as saved, so IsModified stays false
    // until something changes.
    clean_ = Mapping();
}

Status KeyConfigEditor::InitialLoad(const std::string& path) {
    // A missing or unreadable file is not read (the reader refuses it); start-up shows no
    // message about whatever stops the load.
    return LoadFile(path, Report::Silent);
}

bool KeyConfigEditor::Default() {
    const std::string& path = factoryFile_;
    // Without the factory file nothing is read and no note table is reloaded, yet the path is
    // still taken (written to the settings only at exit) and views hear of a file change.
    if (!PathExists(path)) {
        SetCurrentPath(path, SettingWrite::AtExit);
        Push(kKeyConfigChangeFile);
        return false;
    }
    // The factory file is trusted without the mark test of Open and Edit.
    LoadFile(path, Report::Messages);
    return true;
}

bool KeyConfigEditor::Open() {
    const auto path = dialogs_.ChooseOpenFile(kKeyMapFileFilter);
    if (!path) return false;
    return LoadIfMapFile(*path);
}

bool KeyConfigEditor::Edit(const std::string& path) { return LoadIfMapFile(path); }

std::optional<KeyMapping> KeyConfigEditor::CheckForSave() {
    KeyMapping mapping = Mapping();
    if (const Status s = CheckEveryRowHasNote(mapping); !s) {
        Show(s.message());
        return std::nullopt;
    }
    if (const Status s = CheckConfigureName(mapping.name); !s) {
        Show(s.message());
        return std::nullopt;
    }
    return mapping;
}

bool KeyConfigEditor::Save() {
    auto mapping = CheckForSave();
    if (!mapping) return false;
    const auto path = ChooseSaveFileWithExtension(dialogs_, kKeyMapFileFilter);
    return path && WriteFile(std::move(*mapping), *path);
}

bool KeyConfigEditor::WriteFile(KeyMapping mapping, const std::string& path) {
    // The label and the setting follow the chosen file even when writing it fails.
    fileLabel_ = FileNameOf(path);
    // clean_ takes the mapping before its name is cut, so it compares equal with Mapping()
    // afterwards.
    const KeyMapping shown = mapping;
    mapping.name = Cut(mapping.name, kConfigureNameLimit);
    const Status saved = SaveKeyMapping(mapping, path);
    if (!saved) Show(saved.message());
    // The hooks hear of the path only after the write, so reloadNoteTable reads the new file; it
    // is skipped when no file exists at the path.
    SetCurrentPath(path, SettingWrite::AtOnce);
    ReloadIfExists(path);
    if (saved) clean_ = shown;
    Push(kKeyConfigChangeFile);
    return saved.ok();
}

bool KeyConfigEditor::IsModified() const { return Mapping() != clean_; }

bool KeyConfigEditor::MayDropChanges() {
    // The table belongs to the file its label names; a load that failed may have moved the
    // current path on without it.
    const bool hasFile = !fileLabel_.empty() && FileNameOf(currentPath_) == fileLabel_;
    return veldo::MayDropChanges(dialogs_, IsModified(), hasFile ? fileLabel_ : std::string(),
                                 [this, hasFile] {
                                     if (!hasFile) return Save();
                                     auto mapping = CheckForSave();
                                     return mapping && WriteFile(std::move(*mapping), currentPath_);
                                 });
}

bool KeyConfigEditor::Write() {
    // The text is tested as typed: a blank is no digit.
    if (!IsNumberText(midiNote_)) {
        Show(msg::kMapNoteNumber);
        return false;
    }
    // Both number tests show their messages even when no row is selected; only after them does an
    // empty selection stop the write.
    const int note = NumberValue(midiNote_);
    if (const Status s = CheckOutNote(note); !s) {
        Show(s.message());
        return false;
    }
    if (selection_.empty()) return false;
    KeyConfigRow& row = rows_[static_cast<std::size_t>(selection_.front())];
    // The cell keeps the text as typed, which Mapping reads back through NumberValue, while Key is
    // the name of the parsed note.
    row.outNote = midiNote_;
    row.key = midiNote_.empty() ? std::string() : NoteName(note);
    Push(kKeyConfigChangeRows);
    return true;
}

void KeyConfigEditor::SetSelection(std::vector<int> rows) {
    rows = Normalised(std::move(rows), rows_.size());
    if (rows == selection_) return;
    // Only rows new to the selection touch the Midi Note field, and as rows ascend the highest new
    // row with a note wins, e.g. going from {2} to {1, 2, 5} takes row 5's note, or row 1's when
    // row 5's cell is empty.
    for (int r : rows) {
        if (std::binary_search(selection_.begin(), selection_.end(), r)) continue;
        const std::string& outNote = rows_[static_cast<std::size_t>(r)].outNote;
        if (!outNote.empty()) midiNote_ = outNote;
    }
    selection_ = std::move(rows);
    Push(kKeyConfigChangeSelection | kKeyConfigChangeFields);
}

void KeyConfigEditor::SetMidiNoteText(std::string_view text) {
    std::string cut = Cut(text, kMidiNoteLimit);
    if (cut == midiNote_) return;
    midiNote_ = std::move(cut);
    Push(kKeyConfigChangeFields);
}

void KeyConfigEditor::SetConfigureNameText(std::string_view text) {
    std::string cut = Cut(text, kConfigureNameLimit);
    if (cut == configureName_) return;
    configureName_ = std::move(cut);
    Push(kKeyConfigChangeFields);
}

KeyMapping KeyConfigEditor::Mapping() const {
    KeyMapping mapping;
    mapping.name = Trim(configureName_);
    for (const KeyConfigRow& row : rows_) {
        KeyMapRow mapped{row.pad, std::nullopt};
        // An empty Out Note cell becomes a row without a note, which CheckEveryRowHasNote refuses
        // before a save.
        if (!row.outNote.empty()) mapped.outNote = NumberValue(row.outNote);
        mapping.rows.push_back(std::move(mapped));
    }
    return mapping;
}

Status KeyConfigEditor::LoadFile(const std::string& path, Report report) {
    // The setting follows the file before it is read: an empty file still becomes the
    // configure file for playing.
    SetCurrentPath(path, SettingWrite::AtOnce);
    ReloadIfExists(path);
    // Read into blank rows, so that the rows the file names stand out: only they change.
    KeyMapping read = Mapping();
    for (KeyMapRow& row : read.rows) row.outNote.reset();
    // On failure the rows, the fields, the selection and fileLabel_ stay as they were while the
    // path has moved on; MayDropChanges tells this case from the label mismatch.
    if (Status s = LoadKeyMapping(path, read); !s) {
        if (report == Report::Messages) Show(s.message());
        // The current path moved on all the same.
        Push(kKeyConfigChangeFile);
        return s;
    }

    fileLabel_ = FileNameOf(path);
    configureName_ = Cut(read.name, kConfigureNameLimit);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& note = read.rows[i].outNote;
        // Rows the file does not name keep their current Out Note and Key rather than being
        // emptied.
        if (!note) continue;
        rows_[i].outNote = std::to_string(*note);
        rows_[i].key = NoteName(*note);
    }
    // Clearing first makes row 0 new to SetSelection, so it pushes and copies row 0's Out Note
    // into Midi Note even when row 0 was already the only selected row.
    selection_.clear();
    SetSelection({0});
    clean_ = Mapping();
    Push(kKeyConfigChangeAll);
    return Status::Ok();
}

bool KeyConfigEditor::LoadIfMapFile(const std::string& path) {
    // A file failing the mark test is named in the message and nothing else changes, not even the
    // current path.
    if (!IsKeyMapFile(path)) {
        Show(std::string(msg::kIncorrectFormatFile) + FileNameOf(path));
        return false;
    }
    return LoadFile(path, Report::Messages).ok();
}

void KeyConfigEditor::SetCurrentPath(const std::string& path, SettingWrite write) {
    currentPath_ = path;
    if (hooks_.settingChanged) hooks_.settingChanged(path, write);
}

void KeyConfigEditor::ReloadIfExists(const std::string& path) {
    if (hooks_.reloadNoteTable && PathExists(path)) hooks_.reloadNoteTable(path);
}

void KeyConfigEditor::Show(std::string_view message) { dialogs_.ShowMessage(message); }

}  // namespace veldo
