/*
 * Implements play, export-midi and render. PlanWith tells a pattern from a song by the file's
 * leading mark and builds a RunPlan covering one pass. play applies --loops while it plays,
 * whereas export-midi and render first expand the plan with RepeatPlan and then schedule it. While
 * an InterruptScope lives, SIGINT and SIGTERM set gInterrupted instead of ending the program, and
 * the play loop and the render progress callback both poll that flag.
 */
#include "PlayCommands.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ostream>
#include <thread>

#include "ConsoleDialogs.h"
#include "FileCommands.h"
#include "PortChoice.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "midi/ModuleSearch.h"
#include "midi/RtMidiBackend.h"
#include "pattern/CPattern.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternLoad.h"
#include "player/MidiFileWriter.h"
#include "player/PatternSchedule.h"
#include "player/PlaySchedule.h"
#include "player/PlaySection.h"
#include "player/RunTimeline.h"
#include "player/SongSchedule.h"
#include "session/ProgramSession.h"
#include "settings/OptionRules.h"
#include "settings/ProgramFolder.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"
#include "song/SongFile.h"
#include "synth/AudioRender.h"
#include "synth/DrumSynth.h"
#include "synth/SoundfontChoice.h"
#include "synth/SynthAudio.h"

namespace veldo::cli {

namespace {

// The section labels of --section, in section order.
constexpr std::string_view kSectionOptions[4] = {"A", "A Fill", "B", "B Fill"};

// Set by SIGINT and SIGTERM while a run plays, so that it ends with its notes released.
std::atomic<bool> gInterrupted{false};
// A lock-free atomic is required so that the store in the signal handler is allowed there.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

// Names the option that does not apply to this kind of file and exits with a usage error.
int Usage(const Console& console, std::string_view option) {
    console.err << msg::kOptionNotForKind << option << "\n";
    return kExitUsage;
}

int PatternPlan(const Console& console, const Environment& env, const std::string& file,
                const PlayOptions& options, RunPlan& plan) {
    // --patterns applies only to songs.
    if (options.patterns) return Usage(console, "--patterns");
    PlaySettings play;
    if (Status s = LoadTable(options.map, env.settings, play.table); !s) return Report(console, s);
    CPattern pattern;
    PatternAttributes attributes;
    // The pattern's tempo attribute starts at the program tempo before the load. The play tempo
    // below comes from --tempo or the program tempo, never from the pattern.
    attributes.tempo = static_cast<int>(env.settings.tempo);
    if (Status s = LoadPatternIntoModel(file, play.table, pattern, attributes); !s)
        return Report(console, s);

    const int section = SectionOption(options.section);
    play.tempo = options.tempo.value_or(static_cast<int>(env.settings.tempo));
    play.channel = options.channel.value_or(kDefaultChannel);
    // Without --kit, the kit stored in the pattern plays.
    play.kit = options.kit.value_or(attributes.kit);
    // The editor's own way: the cursor at the start, loop on for the passes asked for (each
    // pass the same, so one time through is one pass).
    plan = PatternRunPlan(SnapshotSection(pattern.Section(section)), play, 0, 1);
    return kExitOk;
}

int SongPlan(const Console& console, const Environment& env, const std::string& file,
             const PlayOptions& options, RunPlan& plan) {
    // --section and --kit apply only to patterns and are refused for songs.
    if (options.section) return Usage(console, "--section");
    if (options.kit) return Usage(console, "--kit");
    PlaySettings play;
    if (Status s = LoadTable(options.map, env.settings, play.table); !s) return Report(console, s);
    Song song;
    if (Status s = LoadSong(file, song); !s) return Report(console, s);
    std::string folder = options.patterns ? *options.patterns
                                          : ReadFolderForPlaySongs(env.profile, env.programFolder);
    // A trailing slash is added so pattern file names can be joined to the folder; an empty folder
    // stays empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    play.tempo = options.tempo.value_or(static_cast<int>(env.settings.tempo));
    play.channel = options.channel.value_or(kDefaultChannel);
    if (Status s = BuildSongRunPlan(song, folder, play, plan); !s) return Report(console, s);
    return kExitOk;
}

// One time through what `file` plays: --loops times over is the whole run.
int PlanWith(const Console& console, const Environment& env, const std::string& file,
             const PlayOptions& options, RunPlan& plan) {
    // The kind of file is decided by its first bytes, not by its name; an unknown mark is reported
    // as an incorrect format.
    if (FileStartsWith(file, kPatternMagic)) return PatternPlan(console, env, file, options, plan);
    if (FileStartsWith(file, "SNGH")) return SongPlan(console, env, file, options, plan);
    return Report(console, Status::Fail(msg::kIncorrectFormatFile, FileNameOf(file)));
}

// Installs the interrupt handler for as long as it lives.
class InterruptScope {
public:
    // The handlers in place before are saved for the destructor. The flag is cleared so an
    // interrupt from an earlier run does not end this one.
    InterruptScope()
        : int_(std::signal(SIGINT, OnInterrupt)), term_(std::signal(SIGTERM, OnInterrupt)) {
        gInterrupted.store(false);
    }
    // Restores the handlers that were in place before, ending the interrupt handling.
    ~InterruptScope() {
        std::signal(SIGINT, int_);
        std::signal(SIGTERM, term_);
    }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    using Handler = void (*)(int);
    Handler int_;
    Handler term_;
};

// play --out synth: the run through the built-in drum synth on the sound card, then the sounds'
// release.
int PlayThroughSynth(const Console& console, const Environment& env, const RunPlan& plan,
                     int loops) {
    Status status = Status::Ok();
    auto synth = DrumSynth::Create(ChooseSoundfont(env.settings.soundfont), status);
    if (!synth) return Report(console, status);
    AudioSetup setup;
    setup.driver = env.settings.audioDriver;
    auto audio = SynthAudio::Open(*synth, setup);
    if (!audio) {
        // With no driver set, the message reports no sound device; otherwise it reports the sound
        // system failing and names the driver.
        console.err << (setup.driver.empty() ? std::string(msg::kNoSoundDevice)
                                             : std::string(msg::kSoundSystemFailed) + setup.driver)
                    << "\n";
        return kExitFailed;
    }
    // Interrupts are handled only from here on; during the synth and audio setup above, the
    // signals keep their previous effect.
    InterruptScope interrupts;
    DrumSynth& out = *synth;
    const bool finished = PlaySchedule(
        plan, [&out](std::uint32_t m) { out.SendShort(m); }, &gInterrupted, loops);
    // After a run that finished, the loop waits up to kMaxReleaseMs, checking every 10 ms, for the
    // sounding voices to die away. It stops early when they have or when an interrupt arrives.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxReleaseMs);
    while (finished && synth->ActiveVoices() > 0 && std::chrono::steady_clock::now() < until &&
           !gInterrupted.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return finished ? kExitOk : kExitFailed;
}

}  // namespace

// For example, "B" gives 2. A missing label or one not in the list gives kMainA.
int SectionOption(const std::optional<std::string>& label) {
    for (int i = 0; i < 4; ++i)
        if (label && *label == kSectionOptions[i]) return i;
    return kMainA;
}

Environment LoadEnvironment(const GlobalOptions& global) {
    return LoadProgramSettings(ResolveProgramFolder(global.home));
}

Status LoadTable(const std::optional<std::string>& map, const Settings& settings,
                 NoteTable& table) {
    // The table is zeroed first, before either source fills it.
    table.fill(0);
    if (!map) {
        table = PlaybackNoteTable(settings.configureFile);
        return Status::Ok();
    }
    // An unreadable --map is an error naming the file, unlike a missing ConfigureFile.
    if (!ReadNoteTable(*map, table))
        return Status::Fail(msg::kIncorrectFormatFile, FileNameOf(*map));
    return Status::Ok();
}

int PlanFor(const GlobalOptions& global, const Console& console, const std::string& file,
            const PlayOptions& options, RunPlan& plan) {
    RunPlan once;
    const int code = PlanWith(console, LoadEnvironment(global), file, options, once);
    // On failure, `plan` is left as the caller passed it.
    if (code == kExitOk) plan = RepeatPlan(once, options.loops);
    return code;
}

// --out auto: the output of the pair the search for the module finds; -1 after the system's
// connect message when it finds none.
int SearchModuleOutput(const Console& console, ProgramSession& session) {
    const auto found = FindModule(session.Engine(), session.Port());
    if (found) return found->out;
    console.err << msg::kConnectFailed << "\n";
    return -1;
}

int PlayCommand(const GlobalOptions& global, const Console& console, const std::string& file,
                const PlayOptions& options) {
    Environment env = LoadEnvironment(global);
    // One time through; the passes of the later ones are made as playing reaches them, so a
    // long --loops costs no memory up front.
    RunPlan plan;
    if (const int code = PlanWith(console, env, file, options, plan); code != kExitOk) return code;
    // The synth is chosen only when --out is exactly "synth".
    if (global.out && *global.out == kSynthOutput)
        return PlayThroughSynth(console, env, plan, options.loops);

    auto backend = RtMidiBackend::Create(global.api, "veldoctl");
    // The dialogs answer false to every question, so no prompt waits for input.
    ConsoleDialogs dialogs(console.err, [](std::string_view) { return false; });
    ProgramSession session(std::move(env), *backend, dialogs);
    MidiPort& port = session.Port();
    int index =
        ChoosePort(console, global.out, session.Values().openMidiOut, session.PortNames().out,
                   port.GetOutputCount(), [&](unsigned i) { return port.OutputName(i); });
    // A search request becomes the found module's output, or -1 after the connect message when
    // none is found.
    if (index == kSearchPort) index = SearchModuleOutput(console, session);
    if (index < 0) return kExitFailed;
    if (!port.OpenOutput(index)) {
        console.err << msg::kMidiOutOpenFailed << "\n";
        return kExitFailed;
    }

    bool finished = false;
    {
        InterruptScope interrupts;
        finished = PlaySchedule(
            plan, [&port](std::uint32_t m) { port.SendShortMessage(m); }, &gInterrupted,
            options.loops);
    }
    port.CloseOutput();
    return finished ? kExitOk : kExitFailed;
}

int ExportMidiCommand(const GlobalOptions& global, const Console& console, const std::string& in,
                      const std::string& out, const PlayOptions& options) {
    RunPlan plan;
    if (const int code = PlanFor(global, console, in, options, plan); code != kExitOk) return code;
    // The whole repeated run is scheduled and written at once.
    return Report(console, ExportMidi(out, ScheduleRun(plan)));
}

int RenderCommand(const GlobalOptions& global, const Console& console, const std::string& in,
                  const std::string& out, const PlayOptions& options, const RenderOptions& render) {
    const Environment env = LoadEnvironment(global);
    RunPlan once;
    if (const int code = PlanWith(console, env, in, options, once); code != kExitOk) return code;
    // Unlike play, render expands all the loops before it starts.
    const RunPlan plan = RepeatPlan(once, options.loops);
    const std::string soundfont =
        ChooseSoundfont(render.soundfont.value_or(env.settings.soundfont));
    InterruptScope interrupts;
    bool cancelled = false;
    const Status status = RenderToFile(
        ScheduleRun(plan), soundfont, render.rate, out, [](double) { return !gInterrupted.load(); },
        &cancelled);
    if (!status) return Report(console, status);
    return cancelled ? kExitFailed : kExitOk;
}

}  // namespace veldo::cli
