#pragma once
// The logic of the Backup page: Get Info fetches the module's whole file list, the Display box
// narrows it to one kind, the user selects rows (or ticks All) and an upload run copies each
// selected file into the save folder, marking every row with how its transfer ended. No Qt:
// the widget forwards its controls to this class and draws what it answers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/UserDialogs.h"
#include "midi/FileTransfer.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

namespace veldo {

// ---- Texts of the page's controls ----------------------------------------------------------
inline constexpr std::string_view kBackupColumns = "Index,96;File Name,203;File Size,173;State,100";
// The Display box, in the order of the display index.
inline constexpr std::string_view kBackupDisplayItems[5] = {
    "All Files", "Pattern Files", "Kit Files", "Song Files", "Configure Files"};

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
// The text colour of a "No" State cell: a green dark enough to read on the list's light rows
// (a contrast above 6:1 on white, where pure green gives 1.4:1).
inline constexpr Rgb kBackupFailedStateColour{0, 115, 0};

// The contrast ratio of two colours as the web's accessibility guidelines define it (relative
// luminance of sRGB, lighter plus 0.05 over darker plus 0.05): 1 to 21, at least 4.5 for text.
double ContrastRatio(Rgb a, Rgb b);

// The extension a display index shows: 0 "*" (every file), 1 "ptn", 2 "kit", 3 "song",
// 4 "map", 5 "bin" (which the Display box does not offer); "" for any other index.
std::string_view BackupFilterFor(int displayIndex);

struct BackupRow {
    std::string index;  // position in the module's whole list + 1
    std::string name;
    std::string size;
    std::string state;  // "", "Yes" or "No"
    bool selected = false;
};

// The colour a row's State cell is drawn in, when it is not the list's own.
std::optional<Rgb> StateTextColour(const BackupRow& row);

class BackupPage {
public:
    // Called by an upload run, on the thread that runs it, with a copy of each row it changes
    // (State, selection) and with each change of the progress bar. After the other operations,
    // which run on the widget's thread, the widget redraws from Rows().
    using RowChanged = std::function<void(int row, const BackupRow& value)>;
    using ProgressChanged = std::function<void(int position, int maximum)>;

    // Page creation: the save folder (an empty or missing stored folder gives the program
    // folder + "Backup/", which is written back at once), the custom-folder flag and the
    // display index from the settings profile's "Backup" section.
    BackupPage(FileTransfer& transfer, UserDialogs& dialogs, SettingsProfile& store,
               std::string programFolder);
    BackupPage(const BackupPage&) = delete;
    BackupPage& operator=(const BackupPage&) = delete;

    void SetRowChanged(RowChanged callback) { rowChanged_ = std::move(callback); }
    void SetProgressChanged(ProgressChanged callback) { progressChanged_ = std::move(callback); }

    // ---- Get Info and Display.

    // Fetches the module's list and shows the files that pass the filter. False, with the list
    // as it was, when the engine fails.
    bool GetInfo();
    // Re-filters the list fetched last, without a transfer.
    void SetDisplayIndex(int displayIndex);
    int DisplayIndex() const { return displayIndex_; }
    std::string_view Filter() const { return BackupFilterFor(displayIndex_); }
    bool GetInfoDone() const { return getInfoDone_; }
    const std::vector<std::string>& ModuleNames() const { return names_; }
    const std::vector<std::string>& ModuleSizes() const { return sizes_; }

    // ---- Save folder.

    const std::string& SaveFolder() const { return saveFolder_; }
    // Sets the folder directly (the command line's target folder); a '/' is added when missing.
    void SetSaveFolder(std::string folder);
    bool IsCustom() const { return isCustom_; }
    void SetCustom(bool custom) { isCustom_ = custom; }
    void ToggleCustom() { isCustom_ = !isCustom_; }
    // The browse button: asks for a folder, starting at the save folder, only while the
    // custom-folder flag is set. False when nothing changed.
    bool BrowseSaveFolder();

    // ---- Selection (the widget mirrors what these leave in Rows()).

    // Ticking All selects every row; on an empty list it shows a message and All stays
    // unticked. Unticking deselects every row. Answers whether All is ticked now.
    bool SetAll(bool ticked);
    bool AllTicked() const { return allTicked_; }
    // The selection the user made in the list.
    void SetSelection(const std::vector<int>& selectedRows);
    // A click in the list, with the selection it left: while All is ticked, only the first
    // selected row stays selected and All is unticked.
    void ListClicked(const std::vector<int>& selectedRows);
    std::vector<int> SelectedRows() const;

    // ---- The upload run: a blocking call (the desktop runs it on a worker thread).

    // True when every selected row was reached without a failure (kept files count).
    bool Upload(const Settings& settings);

    const std::vector<BackupRow>& Rows() const { return rows_; }
    int ProgressPosition() const { return progressPosition_; }
    int ProgressMaximum() const { return progressMaximum_; }

private:
    void Refilter();
    // Steps of a run up to its end; Upload adds what every end does.
    bool RunUpload(const Settings& settings);
    // Uploads one selected row, the `processed`th reached; false ends the run.
    bool UploadRow(std::size_t row, int processed, const Settings& settings);
    // Changes made by a run, reported through the callbacks.
    void SetRowState(std::size_t row, std::string_view state);
    void SetRowSelected(std::size_t row, bool selected);
    void SetProgress(int position, int maximum);

    FileTransfer& transfer_;
    UserDialogs& dialogs_;
    std::string programFolder_;
    RowChanged rowChanged_;
    ProgressChanged progressChanged_;

    std::string saveFolder_;
    bool isCustom_ = false;
    bool allTicked_ = false;
    bool getInfoDone_ = false;
    int displayIndex_ = 0;
    std::vector<std::string> names_;  // the module's whole list, as the last Get Info left it
    std::vector<std::string> sizes_;
    std::vector<BackupRow> rows_;

    int progressPosition_ = 0;
    int progressMaximum_ = 0;
};

}  // namespace veldo
