// veldo: the desktop companion of the VELDO PRO drum module.
//
//   veldo [--home DIR] [--demo]
//
// --home DIR uses DIR as the program folder (settings file, Upload and Backup folders); --demo
// serves the built-in simulated module in place of the MIDI system. VELDO_MIDI_API chooses
// "alsa" or "jack" (default: "auto").

#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "AppSession.h"
#include "MainWindow.h"
#include "QtUserDialogs.h"
#include "common/Messages.h"
#include "midi/RtMidiBackend.h"
#include "settings/ProgramFolder.h"
#include "sim/DemoModule.h"

namespace {

constexpr char kUsage[] =
    "Usage: veldo [--home DIR] [--demo]\n"
    "The desktop companion of the VELDO PRO drum module.\n\n"
    "  --home DIR  use DIR as the program folder (Cnfg_Pro.ini, Upload/, Backup/)\n"
    "  --demo      work with a built-in simulated module instead of the MIDI system\n"
    "  --version   print the version and exit\n\n"
    "VELDO_HOME gives the program folder when --home is not given; VELDO_MIDI_API chooses the\n"
    "MIDI system (alsa, jack or auto).\n";

// VELDO_MIDI_API, or "auto".
std::string MidiSystemName() {
    const char* chosen = std::getenv("VELDO_MIDI_API");
    return chosen && *chosen ? std::string(chosen) : std::string("auto");
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("veldo %s\n", VELDO_VERSION);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }

    const std::string api = MidiSystemName();
    if (!veldo::IsMidiSystemName(api)) {
        std::fprintf(stderr, "veldo: %s%s\n%s", std::string(veldo::msg::kUnknownMidiSystem).c_str(),
                     api.c_str(), kUsage);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veldo"));
    // Desktops match the window to its desktop file (packaging/) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.veldo.Veldo"));
    QApplication::setApplicationVersion(QStringLiteral(VELDO_VERSION));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QCommandLineParser parser;
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("Use DIR as the program folder."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Work with the built-in simulated module."));
    parser.addOption(homeOption);
    parser.addOption(demoOption);
    if (!parser.parse(QApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString error = parser.errorText().isEmpty()
                                  ? QStringLiteral("unexpected argument: ") +
                                        parser.positionalArguments().join(QLatin1Char(' '))
                                  : parser.errorText();
        std::fprintf(stderr, "veldo: %s\n%s", qPrintable(error), kUsage);
        return 2;
    }

    std::optional<std::string> home;
    if (parser.isSet(homeOption)) home = parser.value(homeOption).toStdString();
    const std::string programFolder = veldo::ResolveProgramFolder(home);
    veldo::PrepareFirstRun(programFolder);
    const bool demo = parser.isSet(demoOption);

    // The MIDI system, or the built-in module on its in-process cable.
    std::unique_ptr<veldo::DemoModule> demoModule;
    std::unique_ptr<veldo::RtMidiBackend> midi;
    veldo::MidiBackend* backend = nullptr;
    if (demo) {
        demoModule = std::make_unique<veldo::DemoModule>(programFolder);
        backend = &demoModule->Backend();
    } else {
        midi = veldo::RtMidiBackend::Create(api, "veldo");
        backend = midi.get();
    }

    veldo::gui::QtUserDialogs dialogs;
    veldo::gui::AppSession session(programFolder, *backend, dialogs, demo);
    veldo::gui::MainWindow window(session.Context());
    dialogs.SetParent(&window);
    window.showMaximized();
    window.OpenStartupPorts();
    return QApplication::exec();
}
