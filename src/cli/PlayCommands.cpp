#include "PlayCommands.h"

#include <atomic>
#include <csignal>
#include <ostream>

#include "FileCommands.h"
#include "PortChoice.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "midi/MidiPort.h"
#include "midi/RtMidiBackend.h"
#include "pattern/CPattern.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternLoad.h"
#include "player/MidiFileWriter.h"
#include "player/PatternSchedule.h"
#include "player/PlaySchedule.h"
#include "player/PlaySection.h"
#include "player/SongSchedule.h"
#include "settings/ProgramFolder.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"
#include "song/SongFile.h"

namespace veldo::cli {

namespace {

// The section labels of --section, in section order.
constexpr std::string_view kSectionOptions[4] = {"A", "A Fill", "B", "B Fill"};

// Set by SIGINT and SIGTERM while a run plays, so that it ends with its notes released.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

int Usage(const Console& console, std::string_view option) {
    console.err << msg::kOptionNotForKind << option << "\n";
    return kExitUsage;
}

int PatternPlan(const Console& console, const Environment& env, const std::string& file,
                const PlayOptions& options, RunPlan& plan) {
    if (options.patterns) return Usage(console, "--patterns");
    PlaySettings play;
    if (Status s = LoadTable(options.map, env.settings, play.table); !s) return Report(console, s);
    CPattern pattern;
    PatternAttributes attributes;
    attributes.tempo = static_cast<int>(env.settings.tempo);
    if (Status s = LoadPatternIntoModel(file, play.table, pattern, attributes); !s)
        return Report(console, s);

    const int section = SectionOption(options.section);
    play.tempo = options.tempo.value_or(static_cast<int>(env.settings.tempo));
    play.channel = options.channel.value_or(kDefaultChannel);
    play.kit = options.kit.value_or(attributes.kit);
    // The editor's own way: the cursor at the start, loop on for the passes asked for.
    plan = PatternRunPlan(SnapshotSection(pattern.Section(section)), play, 0, options.loops);
    return kExitOk;
}

int SongPlan(const Console& console, const Environment& env, const std::string& file,
             const PlayOptions& options, RunPlan& plan) {
    if (options.section) return Usage(console, "--section");
    if (options.kit) return Usage(console, "--kit");
    PlaySettings play;
    if (Status s = LoadTable(options.map, env.settings, play.table); !s) return Report(console, s);
    Song song;
    if (Status s = LoadSong(file, song); !s) return Report(console, s);
    std::string folder = options.patterns ? *options.patterns
                                          : ReadFolderForPlaySongs(env.profile, env.programFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    play.tempo = options.tempo.value_or(static_cast<int>(env.settings.tempo));
    play.channel = options.channel.value_or(kDefaultChannel);
    RunPlan once;
    if (Status s = BuildSongRunPlan(song, folder, play, once); !s) return Report(console, s);
    plan = RepeatPlan(once, options.loops);
    return kExitOk;
}

int PlanWith(const Console& console, const Environment& env, const std::string& file,
             const PlayOptions& options, RunPlan& plan) {
    if (FileStartsWith(file, kPatternMagic)) return PatternPlan(console, env, file, options, plan);
    if (FileStartsWith(file, "SNGH")) return SongPlan(console, env, file, options, plan);
    return Report(console, Status::Fail(msg::kIncorrectFormatFile, FileNameOf(file)));
}

}  // namespace

int SectionOption(const std::optional<std::string>& label) {
    for (int i = 0; i < 4; ++i)
        if (label && *label == kSectionOptions[i]) return i;
    return kMainA;
}

Environment LoadEnvironment(const GlobalOptions& global) {
    Environment env;
    env.programFolder = ResolveProgramFolder(global.home);
    env.profile.SetPathName((env.programFolder + kSettingsFileName).c_str());
    env.settings = LoadStartupSettings(env.profile, env.programFolder);
    return env;
}

Status LoadTable(const std::optional<std::string>& map, const Settings& settings,
                 NoteTable& table) {
    table.fill(0);
    if (!map) {
        table = PlaybackNoteTable(settings.configureFile);
        return Status::Ok();
    }
    if (!ReadNoteTable(*map, table))
        return Status::Fail(msg::kIncorrectFormatFile, FileNameOf(*map));
    return Status::Ok();
}

int PlanFor(const GlobalOptions& global, const Console& console, const std::string& file,
            const PlayOptions& options, RunPlan& plan) {
    return PlanWith(console, LoadEnvironment(global), file, options, plan);
}

int PlayCommand(const GlobalOptions& global, const Console& console, const std::string& file,
                const PlayOptions& options) {
    const Environment env = LoadEnvironment(global);
    RunPlan plan;
    if (const int code = PlanWith(console, env, file, options, plan); code != kExitOk) return code;

    auto backend = RtMidiBackend::Create(global.api, "veldoctl");
    MidiPort port(*backend);
    port.EnumerateDevices();
    const int index = ChoosePort(console, global.out, env.settings.midiOut, port.GetOutputCount(),
                                 [&](unsigned i) { return port.OutputName(i); });
    if (index < 0) return kExitFailed;
    if (!port.OpenOutput(index)) {
        console.err << msg::kMidiOutOpenFailed << "\n";
        return kExitFailed;
    }

    gInterrupted.store(false);
    const auto previousInt = std::signal(SIGINT, OnInterrupt);
    const auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    const bool finished = PlaySchedule(
        plan, [&port](std::uint32_t m) { port.SendShortMessage(m); }, &gInterrupted);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    port.CloseOutput();
    return finished ? kExitOk : kExitFailed;
}

int ExportMidiCommand(const GlobalOptions& global, const Console& console, const std::string& in,
                      const std::string& out, const PlayOptions& options) {
    RunPlan plan;
    if (const int code = PlanFor(global, console, in, options, plan); code != kExitOk) return code;
    return Report(console, ExportMidi(out, ScheduleRun(plan)));
}

}  // namespace veldo::cli
