#pragma once
// The logic of one device file page (Kit, Pattern, Song or Configuration): a local list of
// files on the PC, a list of what the module holds, and what the buttons between them do, in
// what order, with which messages. The widget forwards clicks with its current selection and
// draws what this class answers; every message, question and dialog goes through UserDialogs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/UserDialogs.h"
#include "midi/FileTransfer.h"
#include "pages/DeviceFilePageProfile.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

namespace veldo {

struct LocalFileEntry {
    std::string name;  // with extension, as shown
    std::string path;  // full path
};

struct DeviceFileEntry {
    std::string name;  // as the module reports it (local form, Kit001.kit)
    std::string size;  // size text
};

class DeviceFilePage {
public:
    // Receives the full path of the current local file, or "" when there is none: the
    // application's current local file, shown in the status bar.
    using PathPublisher = std::function<void(const std::string&)>;

    // Page creation: the browse folder comes from the page's folder setting (an empty setting
    // is set to the program folder + the page's default sub-folder first); the remembered list
    // is restored when the page's remember flag is set (only files that still exist); the last
    // row becomes current and its path is published.
    DeviceFilePage(const DeviceFilePageProfile& profile, FileTransfer& transfer,
                   UserDialogs& dialogs, Settings& settings, const SettingsProfile& store,
                   const std::string& programFolder, PathPublisher publish = {});
    DeviceFilePage(const DeviceFilePage&) = delete;
    DeviceFilePage& operator=(const DeviceFilePage&) = delete;

    const DeviceFilePageProfile& Profile() const { return profile_; }

    // ---- Local list buttons. Those that answer an int answer the local row to select and
    // scroll into view after the list is redisplayed (-1: none).

    // Empties the local list (no file is touched); no current row.
    void Clear();
    // Asks for a folder, starting at the browse folder, and appends every file of the page's
    // extension in it that is not listed yet. Whatever the answer, the last row becomes current.
    int Folder();
    // Asks for one file with the page's filter and appends it unless listed; the last row
    // becomes current.
    int Add();
    // The path to hand to the page's editor: the first of `selectedRows`. With none, the
    // profile's Edit message is shown (when it has one) and nothing is answered.
    std::optional<std::string> Edit(const std::vector<int>& selectedRows);
    // Removes the selected rows. The row to select (and the new current row) is the one above
    // the first selected row, or row 0; -1 when the list is left empty.
    int Delete(const std::vector<int>& selectedRows);

    // ---- Transfers (they block until the engine returns).

    // Reads the module's list and keeps the names of the page's kind. False, with the
    // device list as it was, when the engine fails.
    bool Update();
    // Copies the selected device rows from the module into the folder setting of the page.
    // Answers the local row to select when the local list is to be redisplayed (some row was
    // selected), nothing otherwise.
    std::optional<int> Upload(const std::vector<int>& selectedDeviceRows, const Settings& settings);
    // Sends the selected local rows to the module, stopping at the first refused or failed
    // file. Answers the local rows whose selection is to be cleared (those sent), in order.
    std::vector<int> Dnload(const std::vector<int>& selectedLocalRows);

    // ---- Current row and the published path.

    // A click on a local row: `firstSelectedRow` becomes current; its path is published.
    void ClickLocalRow(int firstSelectedRow);
    // The local selection changed, or the page was shown: the current path is published again.
    void SelectionChanged() { Publish(); }
    void Shown() { Publish(); }

    // ---- What the widget draws.

    const std::vector<LocalFileEntry>& LocalList() const { return local_; }
    const std::vector<DeviceFileEntry>& DeviceList() const { return device_; }
    int CurrentIndex() const { return current_; }
    // The current row's path, "" with none.
    std::string CurrentPath() const;
    const std::string& BrowseFolderPath() const { return browseFolder_; }

    // The column set ("title,width;...") for the present row counts.
    std::string_view LocalColumns() const;
    std::string_view DeviceColumns() const;
    // One row of cells per entry: No, File Name, File Size; the device rows of the
    // Configuration page add Remark.
    std::vector<std::vector<std::string>> LocalRows() const;
    std::vector<std::vector<std::string>> DeviceRows() const;

    // ---- Exit.

    // The local paths in list order (what the exit rebuild remembers).
    std::vector<std::string> LocalPaths() const;

private:
    void Publish();
    bool IsListed(const std::string& path) const;
    bool IsListedIgnoringCase(const std::string& path) const;
    int SelectLastRow();

    const DeviceFilePageProfile& profile_;
    FileTransfer& transfer_;
    UserDialogs& dialogs_;
    PathPublisher publish_;

    std::vector<LocalFileEntry> local_;
    std::vector<DeviceFileEntry> device_;
    int current_ = -1;
    std::string browseFolder_;
    bool addDialogOpened_ = false;  // the open-file dialog starts in the browse folder once
};

// The size text of a local file as the lists show it; "" when the file cannot be opened.
std::string LocalSizeText(const std::string& path);

}  // namespace veldo
