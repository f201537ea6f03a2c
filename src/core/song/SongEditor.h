#pragma once
// The logic of the Song page's editor (the lower half of the page): the song being edited,
// the texts of its fields, the step list and its selection, the folder for playing songs, and
// what New, Open, Save As, Add, Modify, Delete, a row click and the choice of a kind do. The
// widget forwards every field text, click and selection and redraws what this class answers;
// messages and file dialogs go through UserDialogs. The player (SongPlayer) takes the song from
// here and says when it may be edited.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ChangeSet.h"
#include "common/UserDialogs.h"
#include "song/Song.h"
#include "song/StepTexts.h"

namespace veldo {

inline constexpr std::string_view kSongFileFilter = "Song File(*.song)|*.song||";
inline constexpr std::string_view kSongInitialName = "*.song";
// The step list's columns, "title,width;...".
inline constexpr std::string_view kSongStepColumns =
    "No,100;Pattern Number,200;Fill Insert Time,460";

enum class SongField {
    FileName,  // read-only: the file last opened or saved
    SongName,
    PatternNo,
    FillTime,
};
inline constexpr std::size_t kSongFieldCount = 4;

// What changed, for the views to redraw: a mask of these bits.
enum SongChange : unsigned {
    kSongChangeFields = 1u << 0,     // field texts, the kind, the fill field's enabled state
    kSongChangeRows = 1u << 1,       // the step list's rows
    kSongChangeSelection = 1u << 2,  // the selected rows
    kSongChangeEditable = 1u << 3,
    kSongChangeFolder = 1u << 4,  // the folder for playing songs
};

class SongEditor {
public:
    // `playFolder`: the folder for playing songs as the settings give it (the page reads the
    // FolderForPlaySongs setting, or takes the program folder + "Upload/Ptn/"). Starts as New
    // leaves the editor.
    SongEditor(UserDialogs& dialogs, std::string playFolder);
    SongEditor(const SongEditor&) = delete;
    SongEditor& operator=(const SongEditor&) = delete;

    // Pushes the mask of what changed (SongChange bits) after each change, on the caller's
    // thread.
    [[nodiscard]] ChangeNotifier::Subscription Subscribe(ChangeNotifier::Listener listener) {
        return notifier_.Subscribe(std::move(listener));
    }

    // ---- Commands. Those answering bool answer whether the song or the file changed.

    // Empties the song and the list; File Name and Song Name a single space, Pattern No "1",
    // Fill Insert Time a single space and disabled, kind "Main A"; editable.
    void New();
    // Asks for a .song file and opens it (OpenPath).
    bool Open();
    // A file without "SNGH" gives "This is an incorrect format file: " + its name, as does one
    // shorter than its step count announces; either changes nothing. Otherwise New, then the
    // song's steps in the list and its name in Song Name, the file's name in File Name.
    bool OpenPath(const std::string& path);
    // Refused with "No item in list box" without steps, and with the song name message when the
    // trimmed Song Name breaks the name rule; then asks for the path (initial name "*.song") and
    // writes the song under the trimmed name. File Name shows the saved file's name; a file
    // that cannot be written gives "Cannot write the file: " + the path.
    bool SaveAs();
    // Only while editable: a step built from the fields (the step checks; the pattern file must
    // be in the folder for playing songs) goes in before the first selected row, or at the end
    // when none is selected, and becomes the only selected row.
    bool Add();
    // Only while editable, with a selected row: the first selected row's step is replaced by
    // one built from the fields (an empty fill time means no fill).
    bool Modify();
    // Removes every selected row; "No item is selected " when none is.
    bool Delete();

    // ---- The step list and the fields.

    // The widget forwards the list's selection whenever it changes (rows in any order).
    void SetSelection(std::vector<int> rows);
    // A click on a row: the row joins the selection and its step shows in the fields (pattern
    // number, kind, fill time "%.3d:%.3d" or a single space); the fill field is enabled as the
    // kind enables it.
    void ClickRow(int row);
    // Selects `row` alone (the player follows the step playing); -1 clears the selection.
    void SelectOnly(int row);
    // Choosing a kind in the list box: Main A and Main B empty the fill time and disable it,
    // A Fill and B Fill set "001:000" and disable it, the "/ Fill" kinds set "001:000" and
    // enable it.
    void ChooseKind(StepKind kind);

    const std::string& Text(SongField field) const { return texts_[Index(field)]; }
    // A field's text as typed. File Name is read-only: setting it does nothing.
    void SetText(SongField field, std::string_view text);
    StepKind Kind() const { return kind_; }
    bool FillEnabled() const { return fillEnabled_; }

    const std::vector<StepRow>& Rows() const { return rows_; }
    // Ascending.
    const std::vector<int>& Selection() const { return selection_; }
    int FirstSelectedRow() const { return selection_.empty() ? -1 : selection_.front(); }

    const Song& CurrentSong() const { return song_; }
    // The file File Name names (empty after New).
    const std::string& FilePath() const { return filePath_; }

    // ---- Unsaved work.

    // Whether the song differs from what was last opened or saved (what New or page creation
    // made counts as saved): its steps or its trimmed Song Name.
    bool IsModified() const;
    // Before an action drops a modified song: "Save changes to " + its file's name (or
    // "Untitled") + "?". Save writes the file last opened or saved, or asks for one as Save As does
    // when there is none; a save that is cancelled or fails keeps the song. True when the song
    // may be dropped.
    bool MayDropChanges();

    // ---- Editable: true after New, Open and Stop, false from the first Play on (a pause
    // leaves it false). The player sets it.
    bool Editable() const { return editable_; }
    void SetEditable(bool editable);

    // ---- The folder for playing songs, ending in '/'.
    const std::string& PlayFolder() const { return playFolder_; }
    void SetPlayFolder(std::string folder);
    // The folder button: a folder browser with "Please select a folder for playing songs",
    // starting at the current folder. True when a folder was chosen; the page then writes it
    // to the FolderForPlaySongs setting.
    bool BrowsePlayFolder();

private:
    static constexpr std::size_t Index(SongField f) { return static_cast<std::size_t>(f); }
    std::string& TextRef(SongField f) { return texts_[Index(f)]; }
    void ResetFields();
    void RebuildRows();
    void Show(std::string_view message);
    void Changed(unsigned what);
    // The checks of Save As before it asks for a path; the trimmed name when they pass.
    std::optional<std::string> CheckForSave();
    // Writes the song under `name` to `path`; marks it clean.
    bool WriteFile(const std::string& name, const std::string& path);
    void MarkClean();

    UserDialogs& dialogs_;
    ChangeNotifier notifier_;
    Song song_;
    std::array<std::string, kSongFieldCount> texts_;
    StepKind kind_ = StepKind::kMainA;
    bool fillEnabled_ = false;
    std::vector<StepRow> rows_;
    std::vector<int> selection_;
    std::string filePath_;
    std::string playFolder_;
    // The steps and the trimmed Song Name when the song was last opened or saved.
    std::vector<SongStep> cleanSteps_;
    std::string cleanName_;
    bool editable_ = true;
};

}  // namespace veldo
