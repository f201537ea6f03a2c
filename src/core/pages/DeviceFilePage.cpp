/*
 * Holds two lists: local_, files on the PC with current_ indexing the current one, and device_,
 * the module's files of the page's kind as the last Update or send left them. Clear, Folder, Add,
 * Delete and row clicks end by publishing the current path. Widget row lists pass through
 * RowsInOrder first, so each operation sees valid rows in ascending order; the profile supplies
 * extension, folder setting, messages and column sets.
 */
#include "pages/DeviceFilePage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "pages/FileNameRule.h"
#include "pages/TransferRuns.h"

namespace veldo {

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The rows the widget reports, in list order, without repeats or rows the list does not have.
std::vector<int> RowsInOrder(const std::vector<int>& rows, std::size_t count) {
    // The set sorts and drops repeats: {3, 1, 3, 9} with 5 rows gives {1, 3}.
    std::set<int> ordered;
    for (int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < count) ordered.insert(row);
    return {ordered.begin(), ordered.end()};
}

// The non-directory files of `folder` whose name ends in "." + extension (as the platform's
// "*.ext" pattern matches them, without regard to letter case), by name.
std::vector<LocalFileEntry> ScanFolder(const std::string& folder, std::string_view extension) {
    std::vector<LocalFileEntry> found;
    const std::string dotted = "." + std::string(extension);
    std::error_code ec;
    // The error_code overloads turn an unreadable folder into an empty list, and a failed step
    // into a shorter one, instead of an exception.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        if (!EndsWithIgnoreCase(name, dotted)) continue;
        // The path is folder + name, so the folder is expected to end in '/', as WithSlash leaves
        // it.
        found.push_back({name, folder + name});
    }
    std::sort(found.begin(), found.end(),
              [](const LocalFileEntry& a, const LocalFileEntry& b) { return a.name < b.name; });
    return found;
}

}  // namespace

std::string LocalSizeText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::error_code ec;
    // A file that cannot be opened for reading, or is not a regular file, shows no size.
    if (!file || !std::filesystem::is_regular_file(path, ec)) return {};
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    return SizeText(size);
}

DeviceFilePage::DeviceFilePage(const DeviceFilePageProfile& profile, FileTransfer& transfer,
                               UserDialogs& dialogs, Settings& settings,
                               const SettingsProfile& store, const std::string& programFolder,
                               PathPublisher publish)
    : profile_(profile), transfer_(transfer), dialogs_(dialogs), publish_(std::move(publish)) {
    // The profile names the page's folder and remember settings as pointers to members of
    // Settings; an empty folder setting is filled in in the settings object itself.
    std::string& folderSetting = settings.*profile_.kind->folder;
    if (folderSetting.empty())
        folderSetting = programFolder + std::string(profile_.kind->defaultSubFolder);
    browseFolder_ = folderSetting;

    if (settings.*profile_.kind->remember) {
        for (auto& path : ReadRememberedFiles(store, profile_.kind->rememberedSection))
            local_.push_back({FileNameOf(path), std::move(path)});
    }
    // The last restored row becomes current; with nothing restored this is -1.
    current_ = static_cast<int>(local_.size()) - 1;
    Publish();
}

void DeviceFilePage::Clear() {
    local_.clear();
    current_ = -1;
    Publish();
}

int DeviceFilePage::Folder() {
    const auto chosen = dialogs_.ChooseFolder(profile_.folderBrowserTitle, browseFolder_);
    // A cancelled or empty choice adds nothing but still makes the last row current; a path
    // already listed exactly is not added again.
    if (chosen && !chosen->empty()) {
        browseFolder_ = WithSlash(*chosen);
        for (auto& entry : ScanFolder(browseFolder_, profile_.kind->extension))
            if (!IsListed(entry.path)) local_.push_back(std::move(entry));
    }
    return SelectLastRow();
}

int DeviceFilePage::Add() {
    const auto chosen = dialogs_.ChooseOpenFile(
        profile_.addFilter, addDialogOpened_ ? std::string_view{} : browseFolder_);
    addDialogOpened_ = true;
    if (chosen && !chosen->empty() && !IsListed(*chosen))
        local_.push_back({FileNameOf(*chosen), *chosen});
    return SelectLastRow();
}

std::optional<std::string> DeviceFilePage::Edit(const std::vector<int>& selectedRows) {
    const auto rows = RowsInOrder(selectedRows, local_.size());
    if (rows.empty()) {
        if (!profile_.editMessage.empty()) dialogs_.ShowMessage(profile_.editMessage);
        return std::nullopt;
    }
    // Rows arrive sorted, so this is the lowest selected row.
    const LocalFileEntry& selected = local_[static_cast<std::size_t>(rows.front())];
    if (!profile_.editsFirstOfName) return selected.path;
    // The Kit page: the path of the first entry of that name, so of two same-named rows from
    // different folders the upper one is edited, whichever is selected.
    for (const LocalFileEntry& entry : local_)
        if (entry.name == selected.name) return entry.path;
    return selected.path;
}

int DeviceFilePage::Delete(const std::vector<int>& selectedRows) {
    const auto rows = RowsInOrder(selectedRows, local_.size());
    std::vector<LocalFileEntry> kept;
    std::size_t next = 0;
    // With the rows sorted, one pass and a cursor into them skip every selected entry.
    for (std::size_t i = 0; i < local_.size(); ++i) {
        if (next < rows.size() && static_cast<std::size_t>(rows[next]) == i) {
            ++next;
            continue;
        }
        kept.push_back(std::move(local_[i]));
    }
    local_ = std::move(kept);
    // Deleting rows 2 and 4 of 6 selects row 1; deleting row 0 selects row 0 of what is left; an
    // emptied list gives -1.
    const int select = !rows.empty() && rows.front() > 0 ? rows.front() - 1 : 0;
    current_ = static_cast<std::size_t>(select) < local_.size() ? select : -1;
    Publish();
    return current_;
}

bool DeviceFilePage::Update() {
    std::vector<std::string> names;
    std::vector<std::string> sizes;
    if (!transfer_.GetFileNames(names, sizes)) {
        dialogs_.ShowMessage(msg::kGetFileInfoFailed);
        return false;
    }
    // device_ is replaced only after a successful listing; names match the dotted extension
    // regardless of case, and a name without a matching size gets an empty one.
    device_.clear();
    const std::string extension = DottedExtension(*profile_.kind);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!EndsWithIgnoreCase(names[i], extension)) continue;
        device_.push_back({names[i], i < sizes.size() ? sizes[i] : std::string()});
    }
    return true;
}

std::optional<int> DeviceFilePage::Upload(const std::vector<int>& selectedDeviceRows,
                                          const Settings& settings) {
    const std::string folder = WithSlash(settings.*profile_.kind->folder);
    std::vector<std::string> names;
    for (int row : RowsInOrder(selectedDeviceRows, device_.size()))
        names.push_back(device_[static_cast<std::size_t>(row)].name);
    const TransferReport report =
        UploadFiles(transfer_, dialogs_, names, folder, settings.isCoverOrg);
    // When the module could not be reached, the local list is left unchanged.
    if (!report.connected) return std::nullopt;
    for (const auto& [name, outcome] : report.files)
        if (outcome == TransferOutcome::Done && !IsListedIgnoringCase(folder + name))
            local_.push_back({name, folder + name});
    // The no-selection message comes only after a connected report; otherwise the answer is the
    // last local row.
    if (names.empty()) {
        dialogs_.ShowMessage(msg::kNoItemSelectedUpload);
        return std::nullopt;
    }
    return static_cast<int>(local_.size()) - 1;
}

std::vector<int> DeviceFilePage::Dnload(const std::vector<int>& selectedLocalRows) {
    std::vector<int> sent;
    const auto rows = RowsInOrder(selectedLocalRows, local_.size());
    std::vector<DownloadItem> items;
    for (int row : rows) {
        const LocalFileEntry& entry = local_[static_cast<std::size_t>(row)];
        items.push_back({entry.name, entry.path, &profile_});
    }
    const TransferReport report =
        DownloadFiles(transfer_, dialogs_, items, [&](const DownloadItem& item) {
            device_.push_back({item.name, LocalSizeText(item.path)});
            sent.push_back(rows[sent.size()]);
        });
    if (report.connected && rows.empty()) dialogs_.ShowMessage(msg::kNoItemSelectedDownload);
    return sent;
}

void DeviceFilePage::ClickLocalRow(int firstSelectedRow) {
    const bool valid =
        firstSelectedRow >= 0 && static_cast<std::size_t>(firstSelectedRow) < local_.size();
    current_ = valid ? firstSelectedRow : -1;
    Publish();
}

std::string DeviceFilePage::CurrentPath() const {
    if (current_ < 0 || static_cast<std::size_t>(current_) >= local_.size()) return {};
    return local_[static_cast<std::size_t>(current_)].path;
}

std::string_view DeviceFilePage::LocalColumns() const {
    // The narrowed set is used once the count passes the threshold: with a threshold of 10, 11
    // rows narrow it.
    return static_cast<int>(local_.size()) > profile_.localNarrowAbove
               ? profile_.localColumnsNarrowed
               : profile_.localColumns;
}

std::string_view DeviceFilePage::DeviceColumns() const {
    // A page without a device threshold always uses the normal set.
    const bool narrowed = profile_.deviceNarrowAbove &&
                          static_cast<int>(device_.size()) > *profile_.deviceNarrowAbove;
    return narrowed ? profile_.deviceColumnsNarrowed : profile_.deviceColumns;
}

std::vector<std::vector<std::string>> DeviceFilePage::LocalRows() const {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < local_.size(); ++i)
        rows.push_back({std::to_string(i + 1), local_[i].name, LocalSizeText(local_[i].path)});
    return rows;
}

std::vector<std::vector<std::string>> DeviceFilePage::DeviceRows() const {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < device_.size(); ++i) {
        rows.push_back({std::to_string(i + 1), device_[i].name, device_[i].size});
        // Only pages whose profile asks for it get the Remark cell, computed from the file's name.
        if (profile_.deviceRemarkColumn)
            rows.back().emplace_back(ConfigurationRemark(device_[i].name));
    }
    return rows;
}

std::vector<std::string> DeviceFilePage::LocalPaths() const {
    std::vector<std::string> paths;
    for (const auto& entry : local_) paths.push_back(entry.path);
    return paths;
}

void DeviceFilePage::Publish() {
    if (publish_) publish_(CurrentPath());
}

bool DeviceFilePage::IsListed(const std::string& path) const {
    // Exact path comparison, used by Folder and Add; Upload uses the case-ignoring form.
    return std::any_of(local_.begin(), local_.end(),
                       [&](const LocalFileEntry& e) { return e.path == path; });
}

bool DeviceFilePage::IsListedIgnoringCase(const std::string& path) const {
    return std::any_of(local_.begin(), local_.end(),
                       [&](const LocalFileEntry& e) { return EqualsIgnoreCase(e.path, path); });
}

int DeviceFilePage::SelectLastRow() {
    current_ = static_cast<int>(local_.size()) - 1;
    Publish();
    return current_;
}

}  // namespace veldo
