#pragma once
// The logic of the pattern editor on the Pattern page: the pattern being edited with its
// lengths, name, kit and channel, the shown section, the tools, the grid's zoom and scroll, the
// selected note, the clipboards, and what every mouse gesture, key command and button does to
// them. The grid widget forwards its mouse events in pixels and draws what this class holds;
// what should sound (auditions) or move (the play cursor) comes back as the gesture's outcome,
// and message boxes and file dialogs go through UserDialogs.
//
// Every edit of the notes and lengths (painting, erasing, moving, the Note Property values,
// pasting and clearing, the length field, the growth of the length under the pointer) is one
// named step of the undo history; a drag is one step however many notes it touches, and typing
// a length is one step however many keys it takes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"
#include "common/UserDialogs.h"
#include "keymap/NoteTable.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternGrid.h"
#include "pattern/PatternHistory.h"
#include "pattern/SectionNotes.h"

namespace veldo {

inline constexpr std::string_view kPatternFileFilter = "Ptn File(*.ptn)|*.ptn||";
inline constexpr std::string_view kPatternSaveName = "*.ptn";
inline constexpr int kPatternMaxChannel = 16;
inline constexpr int kPatternDefaultChannel = 10;
// A paint drag adds a note each time the pointer is more than this far from the last one.
inline constexpr int kPaintSpacing = 13;
inline constexpr std::uint8_t kPaintVelocity = 100;
inline constexpr int kMaxNoteVelocity = 127;
inline constexpr int kMaxNoteTick = 191;
// The longest length the field takes: four digits.
inline constexpr int kMaxTypedLength = 9999;

enum class PatternTool { Paint, Zoom };
enum class MouseButton { Left, Right };

// How a row is auditioned: from the pad-name column (velocity 100, the port reopened only when
// the last such audition is more than 1200 ms old) or by painting or picking a note (velocity
// 96, the port reopened and the note table reloaded).
enum class AuditionSource { Names, Note };

// What a gesture asks of the widget beyond redrawing.
struct GestureOutcome {
    std::optional<int> auditionRow;
    AuditionSource audition = AuditionSource::Note;
    std::optional<std::uint32_t> seekTick;  // the ruler moved the play cursor
    bool contextMenu = false;               // at the highlighted row
    bool noteProperty = false;              // open the Note Property dialog at the pointer
};

// What the Note Property dialog shows.
struct NoteProperty {
    bool enabled = false;  // false with no selected note: both fields 0 and disabled
    int velocity = 0;
    int tick = 0;  // within the note's beat
};

class PatternEditor {
public:
    explicit PatternEditor(UserDialogs& dialogs);
    PatternEditor(const PatternEditor&) = delete;
    PatternEditor& operator=(const PatternEditor&) = delete;

    // ---- Buttons.

    // Clears the pattern and the history; Main A shown, every length 1, name and file name
    // empty. Kit and channel stay. (The widget stops playing and reopens the port.)
    void New();
    // Asks for a .ptn file and loads it through `table` (the note table of the configured
    // key-mapping file). A file without the "PTSH" mark gives "This is an incorrect format
    // file: " + its name and changes nothing. True when a file was loaded.
    bool Open(const NoteTable& table);
    // Loads the local file the page hands over, as Open does after its dialog.
    bool Edit(const std::string& path, const NoteTable& table);
    // The checks before writing, then the save dialog, then the file (with `tempo`, the
    // program-wide tempo). True when the file was written.
    bool Save(int tempo);

    // Puts a section made elsewhere (a MIDI file taken in) into the shown section as one step
    // of the history: its notes replace the section's, its length becomes the section's and
    // its partner's. A section the pattern's rules refuse (length, 300 notes) shows their
    // message and changes nothing. True when it was put in.
    bool ReplaceShownSection(const SectionNotes& notes);

    // ---- Fields. Setting a text runs the field's rule, whoever sets it; the widget shows the
    // text these answer afterwards.

    void ShowSection(int section);
    int ShownSection() const { return shown_; }
    // Digits only (an empty text counts, as 0; more than 9999 counts as 9999); the length of
    // the shown section and its partner, as a "Length" step of the history that the next
    // length typed joins. False when the text was refused: the field shows LengthText() again.
    bool SetLengthText(std::string_view text);
    std::string LengthText() const;
    // The length field lost the focus: the next length typed is a step of its own.
    void EndLengthTyping() { history_.EndMerge(); }
    void SetName(std::string name) { attributes_.name = std::move(name); }
    const std::string& Name() const { return attributes_.name; }
    // 1 to 100; false when refused (the field shows the kit again).
    bool SetKitText(std::string_view text);
    void KitUp();
    void KitDown();
    int Kit() const { return attributes_.kit; }
    // 1 to 16; false when refused.
    bool SetChannelText(std::string_view text);
    void ChannelUp();
    void ChannelDown();
    int Channel() const { return channel_; }
    // The channel is program-wide: the song player follows it, so it may be set from outside.
    void SetChannel(int channel);
    // The file last opened or saved; empty after New.
    const std::string& FilePath() const { return filePath_; }

    void SetTool(PatternTool tool) { tool_ = tool; }
    PatternTool Tool() const { return tool_; }

    // ---- The grid's mouse. Coordinates are pixels of the editor's grid area.

    GestureOutcome Press(MouseButton button, int x, int y, bool shift);
    GestureOutcome Move(int x, int y, bool shift);
    GestureOutcome Release(MouseButton button, int x, int y);
    GestureOutcome DoubleClick(int x, int y);
    // One notch is +1 (away from the user) or -1.
    void Wheel(int notches, int x, int y, bool ctrl);
    // True while a press's gesture runs (the widget grabs the mouse).
    bool Dragging() const { return mode_ != Mode::None; }

    // ---- Key and menu commands, on the shown section and the highlighted row.

    void CopyLine();
    void PasteLine();
    void ClearLine();
    void CopyAll();
    void PasteAll();
    void ClearAll();

    // ---- Note Property.

    NoteProperty SelectedNoteProperty() const;
    // Applies the dialog's values to `note`, the note it was opened for: cut to 0-127 and
    // 0-191, the note keeps its beat. The dialog is modeless and editing goes on around it:
    // the note takes the values wherever the selection or the shown section has moved since.
    // A note that is no longer in the pattern (erased, cleared, or replaced by its copy
    // through undo or redo) changes nothing and says so. True when the values were applied.
    bool ApplyNoteProperty(const NotePtr& note, int velocity, int tick);

    // ---- Undo and redo.

    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();
    // "Undo " and "Redo " with the name of the step each would take ("Undo Paint"); the bare
    // command without a step.
    std::string UndoText() const;
    std::string RedoText() const;

    // ---- Unsaved work.

    // Whether the pattern differs from what was last opened or saved (a new pattern counts as
    // saved): the history stands away from its clean point, or the name or kit was changed.
    bool IsModified() const;
    // Before New, Open or Edit drop a modified pattern: "Save changes to " + its file's name
    // (or "Untitled") + "?". Save writes the file last opened or saved (with `tempo`), or asks
    // for one as Save does when there is none; a save that is cancelled or fails keeps the
    // pattern. True when the pattern may be dropped.
    bool MayDropChanges(int tempo);

    // ---- What the widget draws.

    const CPattern& Pattern() const { return pattern_; }
    const CPatternSection& Section() const { return pattern_.Section(shown_); }
    const PatternAttributes& Attributes() const { return attributes_; }
    const PatternGrid& Grid() const { return grid_; }
    int HighlightedRow() const { return highlightedRow_; }
    const NotePtr& SelectedNote() const { return selected_; }
    int SelectedRow() const { return selectedRow_; }
    int NoteCount() const { return Section().CountPadNotes(); }
    // The rows the widget has room for; bounds the vertical scroll.
    void SetVisibleRows(int rows);
    int VisibleRows() const { return visibleRows_; }
    void SetScrollBeat(int beat);
    void SetFirstRow(int row);
    // The last beat the horizontal scroll reaches.
    int MaxScrollBeat() const;
    int MaxFirstRow() const;
    // Scrolls so that `tick` is in view (the play cursor), keeping the scroll when it is.
    void ScrollToShow(std::uint32_t tick, int viewWidth);
    // Grows with every change of the notes, the lengths or the shown section: the player takes
    // a new snapshot when it moves.
    std::uint64_t Revision() const { return revision_; }

private:
    enum class Mode { None, Paint, Erase, MoveNote, Ruler };

    CPatternSection& Shown() { return pattern_.Section(shown_); }
    // The first note of `row` in the pointer's beat whose square holds the pointer; with
    // `anyHeight` only the pointer's x is tested (an erase drag held on one row).
    NotePtr NoteAt(int row, int x, int y, bool anyHeight) const;
    // Adds a note at the pointer's tick by the paint rule; false when the limit or a note at
    // that very tick refuses it.
    bool AddNoteAt(int row, int x);
    void EraseAt(int row, int x, int y, bool anyHeight);
    void MoveSelected(int x);
    void Select(NotePtr note, int row);
    // Whether `note` is in a pad row of any section.
    bool HoldsPadNote(const NotePtr& note) const;
    // The length of the shown section grows to hold every pad note; it never shrinks.
    void GrowLength();
    // The beats the shown section's pad notes reach into.
    int NeededLength() const;
    void SetLength(int section, int beats);
    // Pastes the notes of (fromSection, fromRow) into row `toRow` of the shown section; false
    // when the 300-note limit stopped it.
    bool PasteRow(int fromSection, int fromRow, int toRow);
    void ShowNoteLimit();
    void Touch() { ++revision_; }
    // Undo steps: Begin before an edit, Commit after it with the step's name (nothing is
    // recorded when nothing changed; `merge` lets it join the step before of its name).
    void BeginEdit();
    void CommitEdit(std::string_view name, bool merge = false);
    void Restore(const PatternState& state);
    bool ApplyLengthText(std::string_view text);
    // The writing half of Save, once the path is known; marks the pattern clean.
    bool WriteFile(const std::string& path, int tempo);
    // What was opened or saved is what the editor now holds.
    void MarkClean();

    UserDialogs& dialogs_;
    CPattern pattern_;
    PatternAttributes attributes_;
    int channel_ = kPatternDefaultChannel;
    int shown_ = kMainA;
    PatternTool tool_ = PatternTool::Paint;
    PatternGrid grid_;
    int visibleRows_ = PatternGrid::kRowCount;
    int highlightedRow_ = 0;
    NotePtr selected_;
    int selectedRow_ = -1;
    int lineSection_ = kMainA;
    int lineRow_ = 0;
    int allSection_ = kMainA;
    std::string filePath_;

    Mode mode_ = Mode::None;
    int dragRow_ = -1;  // the row an erase or paint drag began on
    // Moving a note: the pointer's x at the last move. Painting: the x of the last note added
    // (the press's x until one is).
    int lastX_ = 0;

    PatternHistory history_;
    std::optional<PatternState> editStart_;
    // The attributes at the clean point (lengths, name, kit: what the file carries beside the
    // notes).
    PatternAttributes cleanAttributes_;
    std::uint64_t revision_ = 0;
};

}  // namespace veldo
