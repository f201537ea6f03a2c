/*
 * Runs the Upload and Download loops against the module through FileTransfer and asks or informs
 * the user through UserDialogs. Both loops probe the device before moving any file, and set
 * report.connected only when the probe answers. Each file the loop reaches is appended to the
 * report in order. The first transfer failure, or a failed name check on download, shows its
 * message and stops the loop, so later files are absent from the report. Download asks about
 * duplicate names before it probes.
 */
#include "pages/TransferRuns.h"

#include <set>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "pages/FileNameRule.h"

namespace veldo {

TransferReport UploadFiles(FileTransfer& transfer, UserDialogs& dialogs,
                           const std::vector<std::string>& names, const std::string& folder,
                           bool coverOriginal) {
    TransferReport report;
    // A silent module leaves the report empty with connected false, and no file is asked about or
    // requested.
    if (!transfer.ProbeDevice()) {
        dialogs.ShowMessage(msg::kConnectFailed);
        return report;
    }
    report.connected = true;
    for (const std::string& name : names) {
        // This is plain concatenation, so `folder` must already end in its separator, e.g.
        // "C:/kits/" + "Kit001.kit".
        const std::string target = folder + name;
        // With coverOriginal on, an existing file is overwritten without asking.
        if (PathExists(target) && !coverOriginal) {
            const std::string question = std::string(msg::kFileExistsQuestion) + target +
                                         std::string(msg::kFileExistsQuestionTail);
            if (!dialogs.AskYesNo(question, CaptionFor(MessageKind::Warning))) {
                report.files.emplace_back(name, TransferOutcome::Skipped);
                continue;
            }
        }
        // The receive folder is set again before each request.
        transfer.SetReceiveFolder(folder);
        if (!transfer.RequestFile(name)) {
            dialogs.ShowMessage(std::string(msg::kUploadFileFailed) + name);
            report.files.emplace_back(name, TransferOutcome::Failed);
            break;
        }
        report.files.emplace_back(name, TransferOutcome::Done);
    }
    return report;
}

TransferReport DownloadFiles(FileTransfer& transfer, UserDialogs& dialogs,
                             const std::vector<DownloadItem>& items,
                             const std::function<void(const DownloadItem&)>& onSent) {
    TransferReport report;
    std::set<std::string> names;
    bool sameName = false;
    // The insert runs for every item before `|| sameName` is evaluated, so every name is recorded.
    // Any repeat, such as "Kit001.kit" listed twice, leaves sameName true.
    for (const DownloadItem& item : items) sameName = !names.insert(item.name).second || sameName;
    // Declining returns before the probe, so connected stays false and the report stays empty.
    if (sameName && !dialogs.AskYesNo(msg::kSameNameQuestion, CaptionFor(MessageKind::Warning)))
        return report;

    if (!transfer.ProbeDevice()) {
        dialogs.ShowMessage(msg::kConnectFailed);
        return report;
    }
    report.connected = true;
    for (const DownloadItem& item : items) {
        // An item without a profile fails with the incorrect-format message and its own name, and
        // this ends the loop like any other failure.
        const Status check = item.profile ? CheckDownloadName(*item.profile, item.path)
                                          : Status::Fail(msg::kIncorrectFormatFile, item.name);
        if (!check) {
            dialogs.ShowMessage(check.message());
            report.files.emplace_back(item.name, TransferOutcome::Failed);
            break;
        }
        if (!transfer.SendFile(item.path)) {
            dialogs.ShowMessage(std::string(msg::kDownloadFileFailed) + item.name);
            report.files.emplace_back(item.name, TransferOutcome::Failed);
            break;
        }
        report.files.emplace_back(item.name, TransferOutcome::Done);
        // onSent runs only for a file the module took, after its Done entry is recorded.
        if (onSent) onSent(item);
    }
    return report;
}

}  // namespace veldo
