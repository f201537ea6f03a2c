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
    LinkedModuleRig() : loop_("VELDO Sim"), port_(loop_.ProgramSide()) {
        for (const char* folder :
             {"Upload/Kit", "Upload/Ptn", "Upload/Song", "Upload/Map", "Backup"})
            std::filesystem::create_directories(home.file(folder));
        profile.SetPathName(home.file("Cnfg_Pro.ini").c_str());
    }

    ~LinkedModuleRig() {
        if (engine) engine->SetObserver(nullptr);
        loop_.SetPeerHandler(nullptr);
        app.reset();
        engine.reset();
        module.reset();
    }
    LinkedModuleRig(const LinkedModuleRig&) = delete;
    LinkedModuleRig& operator=(const LinkedModuleRig&) = delete;

    // Builds the module and the engine and opens both ports.
    void Start(SimFaults faults = {}, SimTiming timing = {}, EngineLimits limits = TestLimits()) {
        module = std::make_unique<SimulatedModule>(
            store.path(), [this](const Bytes& m) { loop_.SendToProgram(m); }, faults, timing);
        loop_.SetPeerHandler([this](std::span<const std::uint8_t> m) { module->OnMessage(m); });
        port_.EnumerateDevices();
        engine = std::make_unique<FileDumpSession>(port_, dialogs, limits);
        engine->SetObserver(&events);
        engine->SetBackupFolder(home.file("Backup/"));
        QVERIFY(engine->OpenInput(0) == 0);
        QVERIFY(engine->OpenOutput(0));
        app = std::make_unique<gui::AppContext>(
            gui::AppContext{home.path(), profile, settings, port_, *engine, dialogs, events,
                            [this](const std::string& path) { published.push_back(path); }});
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
    Settings settings;
    SettingsProfile profile;
    std::vector<std::string> published;
    std::unique_ptr<SimulatedModule> module;
    std::unique_ptr<FileDumpSession> engine;
    std::unique_ptr<gui::AppContext> app;

private:
    LoopbackMidi loop_;
    MidiPort port_;
};

// A file of `size` bytes that differ from file to file.
inline Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

}  // namespace veldo::test
