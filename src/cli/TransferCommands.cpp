#include "TransferCommands.h"

#include <filesystem>
#include <memory>
#include <ostream>

#include "ConsoleDialogs.h"
#include "Interrupts.h"
#include "JsonFields.h"
#include "PortChoice.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "midi/ModuleSearch.h"
#include "midi/RtMidiBackend.h"
#include "pages/BackupPage.h"
#include "pages/DeviceFilePageProfile.h"
#include "pages/TransferRuns.h"
#include "session/ProgramSession.h"
#include "settings/FileKinds.h"
#include "settings/OptionRules.h"
#include "settings/ProgramFolder.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

namespace veldo::cli {

namespace {

// Everything a transfer command works with: the program's session over the MIDI system (the
// settings of the program folder, the port, the engine), the ports named by the options or the
// settings, and the run the signals stop.
class Link {
public:
    Link(const GlobalOptions& global, const Console& console, bool overwrite = false)
        : console_(console),
          dialogs_(console.err,
                   [overwrite, this](std::string_view question) {
                       // Only the existing-file question is ever answered No, unless
                       // --overwrite.
                       if (!std::string_view(question).starts_with(msg::kFileExistsQuestion))
                           return true;
                       if (!overwrite) skipped_ = true;
                       return overwrite;
                   }),
          backend_(RtMidiBackend::Create(global.api, "veldoctl")),
          session_(ResolveProgramFolder(global.home), *backend_, dialogs_,
                   {.limits = EngineLimits{}.Scaled(global.timeoutScale)}),
          in_(global.in),
          out_(global.out) {
        session_.Values().isCoverOrg = overwrite;
        session_.Engine().SetRunToken(run_.get_token());
    }

    // Opens both ports: the ones the options or the settings name, or the pair the search for
    // the module finds. False after a message when either cannot be opened, or when the search
    // finds no module (the system's connect message).
    bool Open() {
        MidiPort& port = session_.Port();
        const MidiPortNames& stored = session_.PortNames();
        const Settings& values = session_.Values();
        const int in = ChoosePort(console_, in_, values.openMidiIn, stored.in, port.GetInputCount(),
                                  [&](unsigned i) { return port.InputName(i); });
        const int out =
            ChoosePort(console_, out_, values.openMidiOut, stored.out, port.GetOutputCount(),
                       [&](unsigned i) { return port.OutputName(i); });
        if (in == -1 || out == -1) return false;
        if (in == kSearchPort || out == kSearchPort) {
            const auto fixed = [](int index) {
                return index == kSearchPort ? std::nullopt : std::optional<int>(index);
            };
            if (FindModule(Engine(), port, fixed(in), fixed(out))) return true;
            if (interrupt_.Interrupted()) return false;
            console_.err << msg::kConnectFailed << "\n";
            return false;
        }
        if (Engine().OpenInput(in) < 0) return false;
        if (!Engine().OpenOutput(out)) {
            console_.err << msg::kMidiOutOpenFailed << "\n";
            return false;
        }
        return true;
    }

    FileDumpSession& Engine() { return session_.Engine(); }
    UserDialogs& Dialogs() { return dialogs_; }
    Settings& Values() { return session_.Values(); }
    SettingsProfile& Profile() { return session_.Profile(); }
    const std::string& ProgramFolder() const { return session_.ProgramFolder(); }
    bool Skipped() const { return skipped_; }
    // The command's exit code: 130 once Ctrl-C or SIGTERM came, whatever the outcome.
    int Exit(bool ok) const {
        if (interrupt_.Interrupted()) return kExitInterrupted;
        return ok ? kExitOk : kExitFailed;
    }

private:
    const Console& console_;
    bool skipped_ = false;
    ConsoleDialogs dialogs_;
    std::unique_ptr<RtMidiBackend> backend_;
    ProgramSession session_;
    std::optional<std::string> in_, out_;
    // The signals stop the command's run; first to go, before the engine.
    std::stop_source run_;
    InterruptStop interrupt_{run_};
};

// The update filter of a --kind, or nothing for all.
std::optional<std::string> KindSuffix(const std::string& kind) {
    if (const FileKind* known = FileKindForExtension(kind)) return DottedExtension(*known);
    return std::nullopt;
}

// A --to folder is made when it is missing, as a script expects; a failure shows up as the
// engine's own message when the first file cannot be created there.
void MakeFolder(const std::string& folder) {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
}

}  // namespace

int PortsCommand(const GlobalOptions& global, const Console& console) {
    auto backend = RtMidiBackend::Create(global.api, "veldoctl");
    MidiPort port(*backend);
    port.EnumerateDevices();
    if (global.json) {
        Json inputs = Json::array(), outputs = Json::array();
        for (unsigned i = 0; i < port.GetInputCount(); ++i)
            inputs.push_back({{"index", i}, {"name", port.InputName(i)}});
        for (unsigned i = 0; i < port.GetOutputCount(); ++i)
            outputs.push_back({{"index", i}, {"name", port.OutputName(i)}});
        console.out << Json{{"inputs", inputs}, {"outputs", outputs}}.dump(2) << "\n";
        return kExitOk;
    }
    for (unsigned i = 0; i < port.GetInputCount(); ++i)
        console.out << "in " << i << ": " << port.InputName(i) << "\n";
    for (unsigned i = 0; i < port.GetOutputCount(); ++i)
        console.out << "out " << i << ": " << port.OutputName(i) << "\n";
    return kExitOk;
}

int ProbeCommand(const GlobalOptions& global, const Console& console) {
    Link link(global, console);
    if (!link.Open()) return link.Exit(false);
    if (link.Engine().ProbeDevice()) return kExitOk;
    if (link.Exit(false) == kExitInterrupted) return kExitInterrupted;
    link.Dialogs().ShowMessage(msg::kConnectFailed);
    return kExitFailed;
}

int ListCommand(const GlobalOptions& global, const Console& console, const std::string& kind) {
    Link link(global, console);
    if (!link.Open()) return link.Exit(false);
    std::vector<std::string> names, sizes;
    if (!link.Engine().GetFileNames(names, sizes)) {
        if (link.Exit(false) == kExitInterrupted) return kExitInterrupted;
        link.Dialogs().ShowMessage(msg::kGetFileInfoFailed);
        return kExitFailed;
    }
    const auto suffix = KindSuffix(kind);
    Json list = Json::array();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (suffix && !EndsWithIgnoreCase(names[i], *suffix)) continue;
        if (global.json)
            list.push_back({{"name", names[i]}, {"size", sizes[i]}});
        else
            console.out << names[i] << "\t" << sizes[i] << "\n";
    }
    if (global.json) console.out << list.dump(2) << "\n";
    return kExitOk;
}

int UploadCommand(const GlobalOptions& global, const Console& console,
                  const std::vector<std::string>& names, const std::string& to, bool overwrite) {
    Link link(global, console, overwrite);
    MakeFolder(to);
    // Without --to each file goes to the folder setting of its kind.
    std::vector<std::pair<std::string, std::string>> targets;
    for (const std::string& name : names) {
        std::string folder = to;
        if (folder.empty()) {
            const FileKind* kind = FileKindForPath(name);
            if (!kind) {
                link.Dialogs().ShowMessage(std::string(msg::kIncorrectFormatFile) + name);
                return kExitFailed;
            }
            folder = link.Values().*kind->folder;
        }
        if (!folder.empty() && folder.back() != '/') folder += '/';
        targets.emplace_back(name, folder);
    }
    if (!link.Open()) return link.Exit(false);
    // The page's loop, one folder at a time in the order given.
    bool ok = true;
    for (std::size_t i = 0; i < targets.size() && ok;) {
        std::vector<std::string> batch;
        const std::string& folder = targets[i].second;
        for (; i < targets.size() && targets[i].second == folder; ++i)
            batch.push_back(targets[i].first);
        const TransferReport report =
            UploadFiles(link.Engine(), link.Dialogs(), batch, folder, overwrite);
        ok = report.connected;
        for (const auto& [name, outcome] : report.files) {
            if (outcome == TransferOutcome::Failed) ok = false;
            if (outcome == TransferOutcome::Skipped)
                console.err << msg::kSkippedExisting << folder << name << "\n";
        }
    }
    return link.Exit(ok);
}

int DownloadCommand(const GlobalOptions& global, const Console& console,
                    const std::vector<std::string>& files) {
    Link link(global, console);
    std::vector<DownloadItem> items;
    for (const std::string& path : files)
        items.push_back({FileNameOf(path), path, ProfileForPath(path)});
    if (!link.Open()) return link.Exit(false);
    const TransferReport report = DownloadFiles(link.Engine(), link.Dialogs(), items);
    bool ok = report.connected && report.files.size() == items.size();
    for (const auto& file : report.files) ok = ok && file.second == TransferOutcome::Done;
    return link.Exit(ok);
}

int BackupCommand(const GlobalOptions& global, const Console& console, const std::string& to,
                  const std::string& kind, bool overwrite) {
    Link link(global, console, overwrite);
    if (!link.Open()) return link.Exit(false);
    BackupPage page(link.Engine(), link.Dialogs(), link.Profile(), link.ProgramFolder());
    if (!to.empty()) {
        MakeFolder(to);
        page.SetSaveFolder(to);
    }
    // "all", or the Display box's entry of the kind.
    for (int index = 1; !BackupFilterFor(index).empty(); ++index)
        if (kind == BackupFilterFor(index)) page.SetDisplayIndex(index);
    if (!page.GetInfo()) return link.Exit(false);
    if (page.Rows().empty()) return kExitOk;  // nothing of that kind on the module
    page.SetAll(true);
    const bool ok = page.Upload(link.Values());
    bool connected = false;
    for (const BackupRow& row : page.Rows()) connected = connected || !row.state.empty();
    if (!ok && !connected && !link.Skipped()) return link.Exit(false);  // the run never started

    // The run goes row by row and stops at the first "No": rows before it without a State were
    // kept (the existing-file question), rows after it were not reached.
    bool reached = true;
    Json list = Json::array();
    for (const BackupRow& row : page.Rows()) {
        if (!reached) break;
        const std::string state = row.state.empty() ? "skipped" : row.state;
        reached = row.state != msg::kBackupNo;
        if (global.json)
            list.push_back({{"name", row.name}, {"state", state}});
        else
            console.out << row.name << "\t" << state << "\n";
    }
    if (global.json) console.out << list.dump(2) << "\n";
    return link.Exit(ok);
}

}  // namespace veldo::cli
