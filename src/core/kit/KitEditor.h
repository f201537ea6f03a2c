#pragma once
// The logic of the Kit page's editor: the kit being edited, the texts its fields show, the pad
// list and its selection, and what New, Open, Edit, Save As, Modify, the Repeat and Exclusive
// buttons and the pad list's clicks and arrow keys do. The widget forwards every field text and
// click and redraws what this class pushes as changed (KitChange bits), whoever changed it;
// messages and file dialogs go through UserDialogs.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ChangeSet.h"
#include "common/UserDialogs.h"
#include "kit/Kit.h"

namespace veldo {

inline constexpr std::string_view kKitFileFilter = "Kit File(*.kit)|*.kit||";
// The pad list's columns, "title,width;...".
inline constexpr std::string_view kKitPadColumns = "Pad,122;Instrument,170";

// The editor's fields. Decay, Repeat and Exclusive are hidden: Decay is carried and tested
// like the others, Repeat and Exclusive are set by their buttons only.
enum class KitField {
    FileName,  // read-only: the file last opened or saved
    KitName,
    KitVolume,
    VoiceId,
    Volume,
    Pan,
    Reverb,
    Pitch,
    Decay,
    Repeat,
    Exclusive,
};
inline constexpr std::size_t kKitFieldCount = 11;

// The input length limit of each field, in characters; 0 where the field sets none.
constexpr std::size_t KitFieldLimit(KitField field) {
    switch (field) {
        case KitField::KitName:
            return 8;
        case KitField::KitVolume:
            return 2;
        case KitField::VoiceId:
            return 4;
        case KitField::Volume:
        case KitField::Pan:
        case KitField::Reverb:
        case KitField::Pitch:
            return 2;
        default:
            return 0;
    }
}

// The Repeat buttons: "OFF" sets the text "1", "ON" the text "0".
enum class RepeatButton { Off, On };
// The Exclusive buttons: "OFF" sets "0", "Group1" "1", "Group2" "2".
enum class ExclusiveButton { Off, Group1, Group2 };

// What changed, for the views to redraw: a mask of these bits.
enum KitChange : unsigned {
    kKitChangeFields = 1u << 0,     // field texts and the lit Repeat and Exclusive buttons
    kKitChangeRows = 1u << 1,       // the pad list's Instrument cells
    kKitChangeSelection = 1u << 2,  // the selected rows
    kKitChangeShownPad = 1u << 3,   // the row whose pad the fields show (the current row)
};
inline constexpr unsigned kKitChangeAll = (1u << 4) - 1;

struct KitPadRow {
    std::string pad;         // the trigger's name
    std::string instrument;  // the pad's voice ID; empty for a trigger the kit has no pad for
};

class KitEditor {
public:
    // Page initialisation: the default kit, the 15 trigger rows, Pad 1's values in the fields,
    // the default kit volume in Kit Volume; no row selected.
    explicit KitEditor(UserDialogs& dialogs);
    KitEditor(const KitEditor&) = delete;
    KitEditor& operator=(const KitEditor&) = delete;

    // Pushes the mask of what changed after each change, on the caller's thread.
    [[nodiscard]] ChangeNotifier::Subscription Subscribe(ChangeNotifier::Listener listener) {
        return notifier_.Subscribe(std::move(listener));
    }

    // ---- Buttons. Those answering bool answer whether the kit or the file changed.

    // Back to the default kit: rows rebuilt (selection cleared), Pad 1's values shown, Kit
    // Name and File Name emptied, Kit Volume the default kit's volume (28).
    void New();
    // Asks for a .kit file and loads it. The fields show Pad 1 and the selection stays as it
    // was. A file without the "KITH" mark, or one that cannot be read, gives "This is an
    // incorrect format file: " + its name and changes nothing.
    bool Open();
    // Loads the local file the page hands over (the page picks the path): as Open, but the
    // selection becomes row 0. On true the widget puts the input focus into Kit Name.
    bool Edit(const std::string& path);
    // Tests the Kit Name and Kit Volume fields (trimmed), asks for a file and writes the kit
    // with that name and volume. The File Name field shows the chosen file's name even when
    // writing fails (without a message). True when the file was written.
    bool SaveAs();
    // Tests the eight pad fields (trimmed) and stores them into the shown row's pad (the pad
    // the fields show); that row's Instrument cell shows the Voice ID text. Nothing happens
    // without a selected row (or when the shown row's trigger has no pad in the kit). True
    // when the pad was stored.
    bool Modify();

    void PressRepeat(RepeatButton button);
    void PressExclusive(ExclusiveButton button);

    // ---- Unsaved work.

    // Whether the kit differs from what was last opened or saved (what New or page creation
    // made counts as saved): its pads as Modify stored them, or its trimmed Kit Name or Kit Volume.
    bool IsModified() const;
    // Before an action drops a modified kit: "Save changes to " + its file's name (or
    // "Untitled") + "?". Save writes the file last opened or saved, or asks for one as Save As does
    // when there is none; a save that is cancelled or fails keeps the kit. True when the kit
    // may be dropped.
    bool MayDropChanges();

    // ---- The pad list.

    // The widget forwards the list's selection whenever it changes (rows in any order).
    void SetSelection(std::vector<int> rows);
    // A click on a row: its pad's values are shown and the row joins the selection.
    void ClickRow(int row);
    // The Up and Down arrows: the row above or below the shown row (the list's current row,
    // whose pad the fields and the pad box's title show, wherever the selection is), stopping
    // at the first and last row, becomes the only selected row and its pad is shown. Answers
    // that row, for the widget to scroll into view.
    int ArrowUp();
    int ArrowDown();
    // Shows a row's pad in the fields and selects the row; a row without a pad shows a single
    // space in every pad field.
    void ShowPad(int row);
    // The list's current row moved (keyboard, Ctrl- or Shift-click): the fields show its pad,
    // the selection is the list's own. A row already shown keeps the fields as typed.
    void ShowCurrentRow(int row);

    // ---- What the widget draws.

    const std::string& Text(KitField field) const { return texts_[Index(field)]; }
    // A field's text as typed, cut to the field's input limit.
    void SetText(KitField field, std::string_view text);

    RepeatButton LitRepeat() const;
    ExclusiveButton LitExclusive() const;

    const std::vector<KitPadRow>& PadRows() const { return rows_; }
    // Ascending.
    const std::vector<int>& Selection() const { return selection_; }
    // The row whose pad the fields show, and the row Modify changes.
    int ShownRow() const { return shownRow_; }

    const Kit& CurrentKit() const { return kit_; }
    // The file the File Name field names (empty after New).
    const std::string& FilePath() const { return filePath_; }

private:
    static constexpr std::size_t Index(KitField f) { return static_cast<std::size_t>(f); }
    std::string& TextRef(KitField f) { return texts_[Index(f)]; }
    // Fills the pad fields from a row's pad, without touching the selection.
    void FillPadFields(int row);
    void FillInstruments();
    // Takes over a kit read from `path`: name, volume, Instrument cells and Pad 1's values.
    void TakeLoadedKit(Kit kit, const std::string& path);
    bool LoadFrom(const std::string& path, Kit& into);
    void Show(std::string_view message);
    // The tests of Save As before it asks for a file: the kit as it would be written.
    std::optional<Kit> CheckForSave();
    // Writes `written` to `path` and makes it the kit being edited; marks it clean.
    bool WriteFile(Kit written, const std::string& path);
    void MarkClean();
    void Push(unsigned changes) { notifier_.Push({changes}); }

    UserDialogs& dialogs_;
    ChangeNotifier notifier_;
    Kit kit_;
    // The pads and the trimmed Kit Name and Kit Volume when the kit was last opened or saved.
    std::vector<KitPad> cleanPads_;
    std::string cleanName_;
    std::string cleanVolume_;
    std::array<std::string, kKitFieldCount> texts_;
    std::vector<KitPadRow> rows_;
    std::vector<int> selection_;
    int shownRow_ = 0;
    std::string filePath_;
};

}  // namespace veldo
