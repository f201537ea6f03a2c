#pragma once
// What the page widget tests run on: the real transfer engine on an in-process MIDI cable to
// the simulated module, the module's files in a folder of their own, a program folder with the
// default data folders, scripted dialogs (no message box ever blocks a test) and the app context
// the widgets are built with.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "AppContext.h"
#include "EngineEvents.h"
#include "ScriptedDialogsQt.h"
#include "TempDir.h"
#include "midi/FileDumpSession.h"
#include "midi/LoopbackMidi.h"
#include "midi/MidiPort.h"
#include "session/ProgramSession.h"
#include "sim/SimulatedModule.h"

namespace veldo::test {

using namespace std::chrono_literals;

// Short enough that a module that does not answer is found out quickly, long enough for every
// exchange that is meant to succeed on a loaded machine.
inline EngineLimits TestLimits() {
    EngineLimits limits;
    limits.probeInterval = 20ms;
    limits.probeSends = 10;
    limits.requestTimeout = 10s;
    limits.listingTimeout = 10s;
    limits.downloadHeaderTimeout = 10s;
    limits.downloadPacketTimeout = 10s;
    return limits;
}

class LinkedModuleRig {
public:
    // The program's session over the cable; the widgets start from the compiled-in values
    // (no data folders set, none served to the module), with the program folder's backup
    // folder.
    LinkedModuleRig()
        : session_(home.path(), loop_.ProgramSide(), dialogs, {.limits = TestLimits()}),
          settings(session_.Values()),
          profile(session_.Profile()) {
        for (const char* folder :
             {"Upload/Kit", "Upload/Ptn", "Upload/Song", "Upload/Map", "Backup"})
            std::filesystem::create_directories(home.file(folder));
        settings = Settings{};
        settings.backupFolder = home.file("Backup/");
        session_.ApplyEngineFolders();
    }

    ~LinkedModuleRig() {
        engine->SetObserver(nullptr);
        engine->CloseInput();
        loop_.SetPeerHandler(nullptr);
        app.reset();
        module.reset();
    }
    LinkedModuleRig(const LinkedModuleRig&) = delete;
    LinkedModuleRig& operator=(const LinkedModuleRig&) = delete;

    // Builds the module and opens both ports.
    void Start(SimFaults faults = {}, SimTiming timing = {}) {
        module = std::make_unique<SimulatedModule>(
            store.path(), [this](const Bytes& m) { loop_.SendToProgram(m); }, faults, timing);
        loop_.SetPeerHandler([this](std::span<const std::uint8_t> m) { module->OnMessage(m); });
        engine->SetObserver(&events);
        QVERIFY(session_.OpenInput(0));
        QVERIFY(session_.OpenOutput(0));
        app = std::make_unique<gui::AppContext>(session_, events);
        app->publishPath = [this](const std::string& path) { published.push_back(path); };
    }

    // The module has finished what it was doing (it stores a received file after the EOF,
    // which the engine does not wait for).
    bool Settle() { return module->WaitUntilIdle(10s); }

    // The module hears nothing more from the program, as if its cable were pulled.
    void Unplug() { loop_.SetPeerHandler(nullptr); }

    std::string KitFolder() const { return home.file("Upload/Kit/"); }

    TempDir home;   // the program folder
    TempDir store;  // the module's files
    ScriptedDialogs dialogs;
    gui::EngineEvents events;

private:
    LoopbackMidi loop_{"VELDO Sim"};
    ProgramSession session_;

public:
    Settings& settings;
    SettingsProfile& profile;
    FileDumpSession* engine = &session_.Engine();
    std::vector<std::string> published;
    std::unique_ptr<SimulatedModule> module;
    std::unique_ptr<gui::AppContext> app;
};

// A file of `size` bytes that differ from file to file.
inline Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

}  // namespace veldo::test
