/*
 * Keeps the kit in its stored form in kit_ while the page edits text fields addressed by KitField;
 * FillPadFields turns one pad into shown text and Modify checks the texts and stores them back
 * through StoredPad. shownRow_, the pad the fields show, is kept apart from selection_, the
 * ascending list of selected rows. Loads pass through LoadFrom and TakeLoadedKit, saves through
 * CheckForSave and WriteFile, and MarkClean snapshots the pads and the trimmed name and volume
 * texts for IsModified. Every change ends with a Push of KitChange bits.
 */
#include "kit/KitEditor.h"

#include <algorithm>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Pads.h"
#include "common/Text.h"
#include "kit/KitFile.h"
#include "kit/KitPadValues.h"

namespace veldo {

namespace {

// The pad fields in the order Modify tests them, each with its two messages and the value it
// carries.
struct PadFieldRule {
    KitField field;
    std::string_view nullMessage;
    std::string_view numberMessage;
    // The member pointer lets one loop fill or read each KitPadValues field in table order.
    int KitPadValues::*value;
};

constexpr std::array<PadFieldRule, 8> kPadFieldRules = {{
    {KitField::VoiceId, msg::kKitVoiceNull, msg::kKitVoiceNumber, &KitPadValues::voice},
    {KitField::Volume, msg::kKitVolNull, msg::kKitVolNumber, &KitPadValues::volume},
    {KitField::Pan, msg::kKitPanNull, msg::kKitPanNumber, &KitPadValues::pan},
    {KitField::Reverb, msg::kKitReverbNull, msg::kKitReverbNumber, &KitPadValues::reverb},
    {KitField::Pitch, msg::kKitPitchNull, msg::kKitPitchNumber, &KitPadValues::pitch},
    {KitField::Decay, msg::kKitDecayNull, msg::kKitDecayNumber, &KitPadValues::decay},
    {KitField::Repeat, msg::kKitRepeatNull, msg::kKitRepeatNumber, &KitPadValues::repeat},
    {KitField::Exclusive, msg::kKitExclusiveNull, msg::kKitExclusiveNumber,
     &KitPadValues::exclusive},
}};

constexpr int kRowCount = static_cast<int>(kPadCount);

}  // namespace

KitEditor::KitEditor(UserDialogs& dialogs) : dialogs_(dialogs) { New(); }

void KitEditor::New() {
    kit_ = DefaultKit();
    rows_.clear();
    for (std::string_view name : kPadNames) rows_.push_back({std::string(name), {}});
    selection_.clear();
    FillInstruments();
    // FillPadFields also sets shownRow_ to 0, so a Modify right after New changes Pad 1.
    FillPadFields(0);
    TextRef(KitField::KitName).clear();
    TextRef(KitField::FileName).clear();
    // The default kit's own volume, so that Save As right after New writes the kit New made.
    TextRef(KitField::KitVolume) = std::to_string(kit_.volume);
    filePath_.clear();
    // The snapshot follows the field resets, so a fresh New counts as unmodified.
    MarkClean();
    Push(kKitChangeAll);
}

bool KitEditor::Open() {
    const auto path = dialogs_.ChooseOpenFile(kKitFileFilter);
    if (!path) return false;
    Kit loaded;
    if (!LoadFrom(*path, loaded)) return false;
    TakeLoadedKit(std::move(loaded), *path);
    return true;
}

bool KitEditor::Edit(const std::string& path) {
    Kit loaded;
    if (!LoadFrom(path, loaded)) return false;
    TakeLoadedKit(std::move(loaded), path);
    // Unlike Open, Edit also resets the selection to Pad 1 alone.
    selection_ = {0};
    shownRow_ = 0;
    Push(kKitChangeSelection | kKitChangeShownPad);
    return true;
}

std::optional<Kit> KitEditor::CheckForSave() {
    // Tests run on the name first, then the volume for empty, number and range; only the first
    // failure is shown, and kit_ itself changes only when WriteFile succeeds.
    const std::string name = Trim(Text(KitField::KitName));
    const std::string volumeText = Trim(Text(KitField::KitVolume));
    if (const Status s = CheckKitName(name); !s) {
        Show(s.message());
        return std::nullopt;
    }
    if (volumeText.empty()) {
        Show(msg::kKitVolumeNull);
        return std::nullopt;
    }
    if (!IsNumberText(volumeText)) {
        Show(msg::kKitVolumeNumber);
        return std::nullopt;
    }
    const int volume = NumberValue(volumeText);
    if (const Status s = CheckKitVolume(volume); !s) {
        Show(s.message());
        return std::nullopt;
    }
    Kit written = kit_;
    written.name = name;
    written.volume = static_cast<std::uint16_t>(volume);
    return written;
}

bool KitEditor::SaveAs() {
    auto written = CheckForSave();
    if (!written) return false;
    const auto path = ChooseSaveFileWithExtension(dialogs_, kKitFileFilter);
    return path && WriteFile(std::move(*written), *path);
}

bool KitEditor::WriteFile(Kit written, const std::string& path) {
    // A write that fails says so and changes nothing: the file name shown is the file that
    // holds the kit.
    if (!SaveKit(written, path)) {
        Show(std::string(msg::kWriteFailed) + path);
        return false;
    }
    // The kit takes the trimmed name and volume only now; MarkClean then trims the field texts, so
    // they match this snapshot.
    kit_ = std::move(written);
    TextRef(KitField::FileName) = FileNameOf(path);
    filePath_ = path;
    MarkClean();
    Push(kKitChangeFields);
    return true;
}

void KitEditor::MarkClean() {
    cleanPads_ = kit_.pads;
    cleanName_ = Trim(Text(KitField::KitName));
    cleanVolume_ = Trim(Text(KitField::KitVolume));
}

bool KitEditor::IsModified() const {
    // Volume is compared as text, so typing "028" over "28" counts as a change though the value is
    // the same.
    return kit_.pads != cleanPads_ || Trim(Text(KitField::KitName)) != cleanName_ ||
           Trim(Text(KitField::KitVolume)) != cleanVolume_;
}

bool KitEditor::MayDropChanges() {
    return veldo::MayDropChanges(dialogs_, IsModified(),
                                 filePath_.empty() ? std::string() : FileNameOf(filePath_), [this] {
                                     // Without a file the save asks for one; with one it writes
                                     // filePath_ directly.
                                     if (filePath_.empty()) return SaveAs();
                                     auto written = CheckForSave();
                                     return written && WriteFile(std::move(*written), filePath_);
                                 });
}

bool KitEditor::Modify() {
    // The pad the fields and the pad box's title show, which need not be the first selected
    // row (Open shows Pad 1 and keeps the selection; a click adds its row to the selection).
    const int row = shownRow_;
    // No selection or a row out of range makes Modify do nothing and show nothing.
    if (selection_.empty() || row < 0 || static_cast<std::size_t>(row) >= kit_.pads.size())
        return false;

    // Each field is tested for empty and then for a number before the next field.
    KitPadValues values;
    for (const PadFieldRule& rule : kPadFieldRules) {
        // Example: a Pan field holding " " trims to empty and shows the Pan null message; Reverb
        // and the fields after it are not looked at.
        const std::string text = Trim(Text(rule.field));
        if (text.empty()) {
            Show(rule.nullMessage);
            return false;
        }
        if (!IsNumberText(text)) {
            Show(rule.numberMessage);
            return false;
        }
        values.*rule.value = NumberValue(text);
    }
    // The ranges are checked on all eight shown values together, once every field has parsed.
    if (const Status s = CheckKitPadValues(values); !s) {
        Show(s.message());
        return false;
    }

    kit_.pads[static_cast<std::size_t>(row)] = StoredPad(values);
    // The instrument column takes the trimmed Voice ID text, the number the table shows.
    rows_[static_cast<std::size_t>(row)].instrument = Trim(Text(KitField::VoiceId));
    Push(kKitChangeRows);
    return true;
}

void KitEditor::PressRepeat(RepeatButton button) {
    // Repeat "0" is ON and "1" OFF, as in the stored form.
    TextRef(KitField::Repeat) = button == RepeatButton::On ? "0" : "1";
    Push(kKitChangeFields);
}

void KitEditor::PressExclusive(ExclusiveButton button) {
    switch (button) {
        case ExclusiveButton::Off:
            TextRef(KitField::Exclusive) = "0";
            break;
        case ExclusiveButton::Group1:
            TextRef(KitField::Exclusive) = "1";
            break;
        case ExclusiveButton::Group2:
            TextRef(KitField::Exclusive) = "2";
            break;
    }
    Push(kKitChangeFields);
}

void KitEditor::SetSelection(std::vector<int> rows) {
    // Unlike ShowPad, a selection change leaves shownRow_ and the fields alone.
    std::erase_if(rows, [](int r) { return r < 0 || r >= kRowCount; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows == selection_) return;
    selection_ = std::move(rows);
    Push(kKitChangeSelection);
}

void KitEditor::ClickRow(int row) { ShowPad(row); }

void KitEditor::ShowCurrentRow(int row) {
    // A row already shown is not refilled, so text typed into the fields survives.
    if (row < 0 || row >= kRowCount || row == shownRow_) return;
    FillPadFields(row);
    Push(kKitChangeFields | kKitChangeShownPad);
}

// The arrows step from the row the fields show, which is the list's current row; the first
// selected row may be another (after Open, a Ctrl- or Shift-click).
int KitEditor::ArrowUp() {
    // Example: with Pad 1 shown, ArrowUp stays on row 0 and still refills the fields; the
    // selection becomes that single row.
    const int to = std::clamp(shownRow_ - 1, 0, kRowCount - 1);
    selection_.clear();
    ShowPad(to);
    return to;
}

int KitEditor::ArrowDown() {
    const int to = std::clamp(shownRow_ + 1, 0, kRowCount - 1);
    selection_.clear();
    ShowPad(to);
    return to;
}

void KitEditor::ShowPad(int row) {
    FillPadFields(row);
    if (row >= 0 && row < kRowCount &&
        !std::binary_search(selection_.begin(), selection_.end(), row)) {
        // Inserting at upper_bound keeps selection_ ascending and unique, which binary_search
        // needs.
        selection_.insert(std::upper_bound(selection_.begin(), selection_.end(), row), row);
    }
    Push(kKitChangeFields | kKitChangeShownPad | kKitChangeSelection);
}

void KitEditor::SetText(KitField field, std::string_view text) {
    const std::size_t limit = KitFieldLimit(field);
    // A limit of 0 means the field takes text of any length.
    if (limit > 0 && text.size() > limit) text = text.substr(0, limit);
    if (Text(field) == text) return;
    TextRef(field) = std::string(text);
    Push(kKitChangeFields);
}

RepeatButton KitEditor::LitRepeat() const {
    return Text(KitField::Repeat) == "0" ? RepeatButton::On : RepeatButton::Off;
}

ExclusiveButton KitEditor::LitExclusive() const {
    const std::string& text = Text(KitField::Exclusive);
    if (text == "0") return ExclusiveButton::Off;
    if (text == "1") return ExclusiveButton::Group1;
    // Any other text, such as the blank FillPadFields leaves, lights Group 2.
    return ExclusiveButton::Group2;
}

void KitEditor::FillPadFields(int row) {
    // shownRow_ takes the row even when it is out of range; Modify then refuses it.
    shownRow_ = row;
    if (row < 0 || static_cast<std::size_t>(row) >= kit_.pads.size()) {
        // Out-of-range rows get a single blank in every field, which Modify trims to empty and
        // reports as null.
        for (const PadFieldRule& rule : kPadFieldRules) TextRef(rule.field) = " ";
        return;
    }
    const KitPadValues values = ShownValues(kit_.pads[static_cast<std::size_t>(row)]);
    for (const PadFieldRule& rule : kPadFieldRules)
        TextRef(rule.field) = std::to_string(values.*rule.value);
}

void KitEditor::FillInstruments() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].instrument =
            i < kit_.pads.size() ? std::to_string(ShownValues(kit_.pads[i]).voice) : std::string();
    }
}

void KitEditor::TakeLoadedKit(Kit kit, const std::string& path) {
    kit_ = std::move(kit);
    filePath_ = path;
    TextRef(KitField::FileName) = FileNameOf(path);
    TextRef(KitField::KitName) = kit_.name;
    TextRef(KitField::KitVolume) = std::to_string(kit_.volume);
    FillInstruments();
    FillPadFields(0);
    MarkClean();
    // The selection is kept; only the fields, rows and shown pad are pushed.
    Push(kKitChangeFields | kKitChangeRows | kKitChangeShownPad);
}

bool KitEditor::LoadFrom(const std::string& path, Kit& into) {
    // The mark is tested first so that nothing else of a foreign file is read.
    if (!IsKitFile(path)) {
        Show(std::string(msg::kIncorrectFormatFile) + FileNameOf(path));
        return false;
    }
    // LoadKit fills `into`; callers pass a fresh Kit, so kit_ stays as it was until the load
    // succeeds.
    if (const Status s = LoadKit(path, into); !s) {
        Show(s.message());
        return false;
    }
    return true;
}

void KitEditor::Show(std::string_view message) { dialogs_.ShowMessage(message); }

}  // namespace veldo
