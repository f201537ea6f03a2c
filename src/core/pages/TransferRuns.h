#pragma once
// The transfer loops that the device pages and the command line share: the module's files
// fetched into a folder one after another (Upload), and local files sent to the module one
// after another (Dnload), with the questions, checks and messages of the pages.

#include <functional>
#include <string>
#include <vector>

#include "common/UserDialogs.h"
#include "midi/FileTransfer.h"
#include "pages/DeviceFilePageProfile.h"

namespace veldo {

enum class TransferOutcome { Done, Skipped, Failed };

struct TransferReport {
    bool connected = false;  // the module answered the probe
    // Each file the loop reached, in order; the loop ends after the first failure.
    std::vector<std::pair<std::string, TransferOutcome>> files;
};

// Upload: after the probe, for each module file name in order: when the target exists in
// `folder` and `coverOriginal` is off, the user is asked and No skips the file; then the file
// is requested into `folder`. The first failure shows "Upload file failed: " + name and ends the
// loop. A module that does not answer the probe gets the connect message and nothing happens.
TransferReport UploadFiles(FileTransfer& transfer, UserDialogs& dialogs,
                           const std::vector<std::string>& names, const std::string& folder,
                           bool coverOriginal);

struct DownloadItem {
    std::string name;  // as listed (file name with extension)
    std::string path;
    const DeviceFilePageProfile* profile = nullptr;  // the kind's rules; null: not a module file
};

// Dnload: when two items share a name the user is asked first (No: nothing happens); then the
// probe; then for each item in order: the file-name rule and the protected numbers of its kind
// (their message ends the loop), SendFile, and on failure "Download file failed: " + name, which
// ends the loop too. `onSent` runs after each file the module took.
TransferReport DownloadFiles(FileTransfer& transfer, UserDialogs& dialogs,
                             const std::vector<DownloadItem>& items,
                             const std::function<void(const DownloadItem&)>& onSent = {});

}  // namespace veldo
