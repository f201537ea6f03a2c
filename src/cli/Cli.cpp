/*
 * Builds the veldoctl parser, lets the chosen subcommand's callback store the work it will do, and
 * runs that work only after parsing succeeds and the MIDI system name has been checked. Every
 * option writes into a local variable of Run, and the callbacks and the stored command capture
 * those locals by reference, so the command must run before Run returns. Exactly one subcommand is
 * required. Parse errors, help and version output all leave through CLI11's exit handling, which
 * maps them to an exit code.
 */
#include "Cli.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>

#include "FileCommands.h"
#include "ImportCommands.h"
#include "PlayCommands.h"
#include "TransferCommands.h"
#include "common/Messages.h"
#include "midi/RtMidiBackend.h"
#include "settings/FileKinds.h"

namespace veldo::cli {

// Writes data to standard output and messages to standard error.
int Run(int argc, const char* const* argv) { return Run(argc, argv, std::cout, std::cerr); }

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"veldoctl: the VELDO PRO module's files from the command line", "veldoctl"};
    app.set_version_flag("--version", std::string("veldoctl ") + VELDO_VERSION);
    // Exactly one subcommand: giving none or two is a parse error and ends in kExitUsage.
    app.require_subcommand(1, 1);
    // Lets a subcommand pass options it does not know up to the main app, so global options such
    // as --json may also follow the subcommand name.
    app.fallthrough();

    GlobalOptions global;
    // The environment value is only a default, because parse runs later and --api then overwrites
    // it. The IsMember check below applies only to the option's own value, so this value is
    // checked again after parsing.
    if (const char* api = std::getenv("VELDO_MIDI_API"); api && *api) global.api = api;
    app.add_option("--api", global.api, "MIDI system (env VELDO_MIDI_API)")
        ->check(CLI::IsMember({"auto", "alsa", "jack"}));
    app.add_option("--in", global.in, "MIDI input: an index of `ports` or a port name");
    app.add_option("--out", global.out,
                   "MIDI output: an index of `ports` or a port name; for play, `synth` plays "
                   "through the built-in drum synth");
    app.add_option("--home", global.home, "the program folder (env VELDO_HOME)");
    app.add_flag("--json", global.json, "print data as JSON");
    app.add_option("--timeout-scale", global.timeoutScale, "multiply every transfer time-out by X")
        ->check(CLI::Range(1.0, 1000.0));

    Console console{out, err};
    // Stays empty until a subcommand callback runs; each callback fills it with a call bound to
    // that subcommand's parsed values.
    std::function<int()> command;

    std::string showFile;
    auto* show = app.add_subcommand("show", "decode a .kit, .map, .ptn or .song file");
    show->add_option("FILE", showFile)->required();
    // The callback runs during parse once the subcommand's options are filled, but it only stores
    // the call, so no work starts before the global checks after parse.
    show->callback([&] { command = [&] { return ShowCommand(global, console, showFile); }; });

    std::string buildIn, buildOut;
    auto* build = app.add_subcommand("build", "write the binary file a JSON form describes");
    build->add_option("IN.json", buildIn)->required();
    build->add_option("OUT", buildOut)->required();
    build->callback([&] { command = [&] { return BuildCommand(console, buildIn, buildOut); }; });

    std::string newKind, newOut;
    auto* create = app.add_subcommand(
        "new", "write a default kit, the default key mapping or an empty pattern");
    create->add_option("KIND", newKind)->required()->check(CLI::IsMember({"kit", "map", "ptn"}));
    create->add_option("OUT", newOut)->required();
    create->callback([&] { command = [&] { return NewCommand(console, newKind, newOut); }; });

    app.add_subcommand("ports", "list the MIDI inputs and outputs")->callback([&] {
        command = [&] { return PortsCommand(global, console); };
    });
    app.add_subcommand("probe", "exit 0 when the module answers the device probe")->callback([&] {
        command = [&] { return ProbeCommand(global, console); };
    });

    // "all" or a kind's extension.
    std::vector<std::string> kinds = {"all"};
    // The accepted --kind values are "all" plus every extension listed in kFileKinds; list and
    // backup both use this vector.
    for (const FileKind& kind : kFileKinds) kinds.emplace_back(kind.extension);
    std::string listKind = "all";
    auto* list = app.add_subcommand("list", "the module's files");
    list->add_option("--kind", listKind)->check(CLI::IsMember(kinds));
    list->callback([&] { command = [&] { return ListCommand(global, console, listKind); }; });

    std::vector<std::string> uploadNames;
    std::string uploadTo;
    bool uploadOverwrite = false;
    auto* upload =
        app.add_subcommand("upload", "module to PC: files by their local names (Kit001.kit)");
    // A vector option takes one or more names, and required makes at least one mandatory.
    upload->add_option("NAME", uploadNames)->required();
    upload->add_option("--to", uploadTo, "target folder (default: the folder setting of the kind)");
    upload->add_flag("--overwrite", uploadOverwrite, "replace existing files");
    upload->callback([&] {
        command = [&] {
            return UploadCommand(global, console, uploadNames, uploadTo, uploadOverwrite);
        };
    });

    std::vector<std::string> downloadFiles;
    auto* download = app.add_subcommand("download", "PC to module");
    download->add_option("FILE", downloadFiles)->required();
    download->callback(
        [&] { command = [&] { return DownloadCommand(global, console, downloadFiles); }; });

    std::string backupTo, backupKind = "all";
    bool backupOverwrite = false;
    auto* backup = app.add_subcommand("backup", "every module file of a kind into one folder");
    backup->add_option("--to", backupTo, "target folder (default: the Backup SaveFolder setting)");
    backup->add_option("--kind", backupKind)->check(CLI::IsMember(kinds));
    backup->add_flag("--overwrite", backupOverwrite, "replace existing files");
    backup->callback([&] {
        command = [&] {
            return BackupCommand(global, console, backupTo, backupKind, backupOverwrite);
        };
    });

    // play and export-midi share their options.
    std::string playFile, exportIn, exportOut;
    PlayOptions playOptions;
    // One PlayOptions is bound to play, export-midi and render; only one subcommand can be chosen,
    // so the shared values never mix.
    const auto addPlayOptions = [&playOptions](CLI::App* sub) {
        sub->add_option("--section", playOptions.section, "patterns: the section to play")
            ->check(CLI::IsMember({"A", "A Fill", "B", "B Fill"}));
        sub->add_option("--tempo", playOptions.tempo, "beats per minute (default: 100)")
            ->check(CLI::Range(20, 255));
        sub->add_option("--channel", playOptions.channel, "MIDI channel of the notes (default: 10)")
            ->check(CLI::Range(1, 16));
        sub->add_option("--kit", playOptions.kit, "patterns: the kit (default: the pattern's)")
            ->check(CLI::Range(kMinKit, kMaxKit));
        sub->add_option("--loops", playOptions.loops,
                        "passes of the section, or times through the song")
            ->check(CLI::Range(1, 100000));
        sub->add_option("--map", playOptions.map,
                        "key mapping (default: the ConfigureFile setting)");
        sub->add_option("--patterns", playOptions.patterns,
                        "songs: the pattern folder (default: FolderForPlaySongs)");
    };
    auto* play = app.add_subcommand("play", "play a pattern section or a song on the output port");
    play->add_option("FILE", playFile)->required();
    addPlayOptions(play);
    play->callback(
        [&] { command = [&] { return PlayCommand(global, console, playFile, playOptions); }; });

    auto* exportMidi =
        app.add_subcommand("export-midi", "write what play would send as a Standard MIDI File");
    exportMidi->add_option("IN", exportIn)->required();
    exportMidi->add_option("OUT.mid", exportOut)->required();
    addPlayOptions(exportMidi);
    exportMidi->callback([&] {
        command = [&] {
            return ExportMidiCommand(global, console, exportIn, exportOut, playOptions);
        };
    });

    // Kept as text because the option also accepts "all"; the default "10" is used when --channel
    // is absent.
    std::string importIn, importOut, importChannel = "10";
    ImportOptions importOptions;
    auto* importMidi = app.add_subcommand(
        "import-midi", "turn the notes of a MIDI file into one section of a pattern");
    importMidi->add_option("IN.mid", importIn)->required();
    importMidi->add_option("OUT.ptn", importOut)->required();
    importMidi->add_option("--section", importOptions.section, "the section to fill (default: A)")
        ->check(CLI::IsMember({"A", "A Fill", "B", "B Fill"}));
    importMidi
        ->add_option("--channel", importChannel,
                     "the MIDI channel of the drums, 1-16 or all (default: 10)")
        ->check(CLI::IsMember({"all"}) | CLI::Range(1, 16));
    importMidi->add_option("--map", importOptions.map,
                           "key mapping (default: the ConfigureFile setting)");
    importMidi->add_option("--name", importOptions.name, "the name of a new pattern");
    importMidi->callback([&] {
        // Converted inside the callback, after the validator has accepted the text: "all" becomes
        // no channel, and any other value becomes its number, so "10" becomes 10.
        importOptions.channel =
            importChannel == "all" ? std::nullopt : std::optional<int>(std::stoi(importChannel));
        command = [&] {
            return ImportMidiCommand(global, console, importIn, importOut, importOptions);
        };
    });

    std::string renderIn, renderOut;
    RenderOptions renderOptions;
    auto* render = app.add_subcommand("render",
                                      "play what play would send into the built-in drum synth and "
                                      "write the sound (.wav, or .flac)");
    render->add_option("IN", renderIn)->required();
    render->add_option("OUT.wav", renderOut)->required();
    addPlayOptions(render);
    render->add_option("--soundfont", renderOptions.soundfont,
                       "the synth's soundfont (default: the Soundfont setting, else the system's)");
    render->add_option("--rate", renderOptions.rate, "sample rate in Hz (default: 48000)")
        ->check(CLI::Range(8000, 192000));
    render->callback([&] {
        command = [&] {
            return RenderCommand(global, console, renderIn, renderOut, playOptions, renderOptions);
        };
    });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the error and returns CLI11's code; only a zero
        // from --help or --version becomes kExitOk, and every other code becomes kExitUsage.
        return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    }
    // --api is checked by its option; a value from VELDO_MIDI_API only here.
    if (!IsMidiSystemName(global.api)) {
        // The message is followed by the rejected name, for example "jackd" from VELDO_MIDI_API.
        err << msg::kUnknownMidiSystem << global.api << "\n";
        return kExitUsage;
    }
    // Falls back to kExitUsage if no callback stored a command.
    return command ? command() : kExitUsage;
}

}  // namespace veldo::cli
