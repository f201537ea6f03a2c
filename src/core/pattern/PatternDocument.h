#pragma once
// The pattern being edited on the Pattern page, as a document: its notes, lengths, name, kit
// and channel, the shown section (the one the edits go to and the player plays), the file it
// was opened from or saved to, and its undo history with the clean point. Every change of the
// notes and lengths is one named step of the history ("Undo Paint", "Undo Paste All"); a
// gesture that touches many notes (a paint drag) opens a step, edits, and closes it as one.
// After every change the document pushes what changed (PatternChange bits) to its listeners:
// the views and the grid's controller learn of undo, a load or an edit made elsewhere the same
// way. Message boxes and file dialogs go through UserDialogs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/ChangeSet.h"
#include "common/UserDialogs.h"
#include "keymap/NoteTable.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternHistory.h"
#include "pattern/SectionNotes.h"

namespace veldo {

inline constexpr std::string_view kPatternFileFilter = "Ptn File(*.ptn)|*.ptn||";
inline constexpr std::string_view kPatternSaveName = "*.ptn";
inline constexpr int kPatternMaxChannel = 16;
inline constexpr int kPatternDefaultChannel = 10;
inline constexpr std::uint8_t kPaintVelocity = 100;
inline constexpr int kMaxNoteVelocity = 127;
inline constexpr int kMaxNoteTick = 191;
// The longest length the field takes: four digits.
inline constexpr int kMaxTypedLength = 9999;

// What changed in the pattern document: a mask of these bits.
enum PatternChange : unsigned {
    kPatternChangeNotes = 1u << 0,    // notes of the shown section (or of any, with Replaced)
    kPatternChangeLengths = 1u << 1,  // section lengths
    kPatternChangeSection = 1u << 2,  // which section is shown
    kPatternChangeFields = 1u << 3,   // name, kit, channel
    kPatternChangeFile = 1u << 4,     // the file path, the clean point
    kPatternChangeHistory = 1u << 5,  // what Undo and Redo would take
    // The notes were put anew (New, a load, undo, redo, a section taken in): a note held from
    // before is no longer in the pattern, and a gesture running is over.
    kPatternChangeReplaced = 1u << 6,
};
inline constexpr unsigned kPatternChangeAll = (1u << 7) - 1;

// What the Note Property dialog shows.
struct NoteProperty {
    bool enabled = false;  // false with no selected note: both fields 0 and disabled
    int velocity = 0;
    int tick = 0;  // within the note's beat
};

class PatternDocument {
public:
    explicit PatternDocument(UserDialogs& dialogs);
    PatternDocument(const PatternDocument&) = delete;
    PatternDocument& operator=(const PatternDocument&) = delete;

    // Pushes what changed after every change, on the caller's thread.
    [[nodiscard]] ChangeNotifier::Subscription Subscribe(ChangeNotifier::Listener listener) {
        return notifier_.Subscribe(std::move(listener));
    }

    // ---- The file.

    // Clears the pattern and the history; Main A shown, every length 1, name and file name
    // empty. Kit and channel stay.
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
    // The file last opened or saved; empty after New.
    const std::string& FilePath() const { return filePath_; }

    // Whether the pattern differs from what was last opened or saved (a new pattern counts as
    // saved): the history stands away from its clean point, or the name or kit was changed.
    bool IsModified() const;
    // Before New, Open or Edit drop a modified pattern: "Save changes to " + its file's name
    // (or "Untitled") + "?". Save writes the file last opened or saved (with `tempo`), or asks
    // for one as Save does when there is none; a save that is cancelled or fails keeps the
    // pattern. True when the pattern may be dropped.
    bool MayDropChanges(int tempo);

    // ---- Fields. Setting a text runs the field's rule, whoever sets it; the view shows the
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
    void SetName(std::string name);
    const std::string& Name() const { return attributes_.name; }
    // 1 to 128; false when refused (the field shows the kit again).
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

    // ---- Edits of the shown section's pad notes, inside a step: BeginStep, the edits, then
    // EndStep with the step's name (nothing is recorded when nothing changed). Each edit pushes
    // its change at once, so the views follow a drag.

    void BeginStep();
    void EndStep(std::string_view name);
    // A note of velocity 100 at `time` on pad row `row`; nothing when the section holds 300
    // notes already or a note sits at that very tick. The length grows to hold it.
    NotePtr AddNote(int row, std::uint32_t time);
    // True when `note` was on `row` and is gone.
    bool EraseNote(int row, const NotePtr& note);
    // Moves `note` of `row` to `time` (refiled under its new beat); the length grows to hold it.
    void MoveNote(int row, const NotePtr& note, std::uint32_t time);
    // The length of the shown section grows to hold every pad note; it never shrinks.
    void GrowLength();
    // The growth of the length under the pointer outside a gesture: a "Grow Length" step of
    // its own when the notes reach past the length, nothing otherwise.
    void GrowLengthStep();

    // ---- Whole-row and whole-section commands, each one step.

    // Pastes the notes of (fromSection, fromRow), as they are now, into `toRow` of the shown
    // section; a note at the same tick is replaced. The 300-note limit stops it with its
    // warning.
    void PasteLine(int fromSection, int fromRow, int toRow);
    // Every pad row of `fromSection` into the shown section, as PasteLine.
    void PasteAll(int fromSection);
    void ClearLine(int row);
    void ClearAll();
    // Puts a section made elsewhere (a MIDI file taken in) into the shown section as one step
    // of the history: its notes replace the section's, its length becomes the section's and
    // its partner's. A section the pattern's rules refuse (length, 300 notes) shows their
    // message and changes nothing. True when it was put in.
    bool ReplaceShownSection(const SectionNotes& notes);
    // Applies the Note Property dialog's values to `note`, the note it was opened for: cut to
    // 0-127 and 0-191, the note keeps its beat. The dialog is modeless and editing goes on
    // around it: the note takes the values wherever the selection or the shown section has
    // moved since. A note that is no longer in the pattern (erased, cleared, or replaced by
    // its copy through undo or redo) changes nothing and says so. True when applied.
    bool ApplyNoteProperty(const NotePtr& note, int velocity, int tick);
    // The 300-note warning.
    void ShowNoteLimit();

    // ---- Undo and redo.

    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();
    // "Undo " and "Redo " with the name of the step each would take ("Undo Paint"); the bare
    // command without a step.
    std::string UndoText() const;
    std::string RedoText() const;

    // ---- What the views show.

    const CPattern& Pattern() const { return pattern_; }
    const CPatternSection& Section() const { return pattern_.Section(shown_); }
    const PatternAttributes& Attributes() const { return attributes_; }
    int ShownLength() const { return attributes_.length[static_cast<std::size_t>(shown_)]; }
    int NoteCount() const { return Section().CountPadNotes(); }
    // The beats the shown section's pad notes reach into.
    int NeededLength() const;
    // Whether `note` is on pad row `row` of the shown section.
    bool HoldsShownNote(int row, const NotePtr& note) const;
    // The values of `note` for the Note Property dialog (disabled without a note).
    static NoteProperty PropertyOf(const NotePtr& note);

private:
    CPatternSection& Shown() { return pattern_.Section(shown_); }
    void SetLength(int section, int beats);
    bool ApplyLengthText(std::string_view text);
    // Pastes a row into the shown section; false when the 300-note limit stopped it.
    bool PasteRow(int fromSection, int fromRow, int toRow);
    // Whether `note` is in a pad row of any section.
    bool HoldsPadNote(const NotePtr& note) const;
    // `merge` lets the step join the step before of its name.
    void CommitStep(std::string_view name, bool merge);
    void Restore(const PatternState& state);
    // The writing half of Save, once the path is known; marks the pattern clean.
    bool WriteFile(const std::string& path, int tempo);
    // What was opened or saved is what the document now holds.
    void MarkClean();
    void Push(unsigned changes) { notifier_.Push({changes}); }

    UserDialogs& dialogs_;
    ChangeNotifier notifier_;
    CPattern pattern_;
    PatternAttributes attributes_;
    int channel_ = kPatternDefaultChannel;
    int shown_ = kMainA;
    std::string filePath_;

    PatternHistory history_;
    std::optional<PatternState> stepStart_;
    // The attributes at the clean point (lengths, name, kit: what the file carries beside the
    // notes).
    PatternAttributes cleanAttributes_;
};

}  // namespace veldo
