#pragma once
// The built-in module of `veldo --demo`: the simulated module served in-process over a
// loopback cable, so that every page works without hardware. The program uses the cable's
// program side as its MIDI backend; its one input and one output are both named "Demo Module".
// The module keeps its files in <program folder>/DemoModule/, which starts with a small
// factory set (kits, patterns, songs and configurations) when it holds no module file.

#include <memory>
#include <string>

#include "midi/LoopbackMidi.h"
#include "midi/MidiBackend.h"

namespace veldo {

class SimulatedModule;

class DemoModule {
public:
    static constexpr char kDeviceName[] = "Demo Module";
    static constexpr char kStoreFolderName[] = "DemoModule/";

    // Creates the store folder (and its factory set) when needed and starts the module.
    explicit DemoModule(const std::string& programFolder);
    // Disconnects the cable before the module stops, so nothing reaches a module going away.
    ~DemoModule();
    DemoModule(const DemoModule&) = delete;
    DemoModule& operator=(const DemoModule&) = delete;

    MidiBackend& Backend() { return loop_.ProgramSide(); }
    SimulatedModule& Module() { return *module_; }
    const std::string& StoreFolder() const { return store_; }

private:
    std::string store_;
    LoopbackMidi loop_;
    std::unique_ptr<SimulatedModule> module_;
};

// Writes the factory set into `folder` (which must exist): Kit001.kit to Kit003.kit,
// Ptn001.ptn to Ptn003.ptn, Song001.song and Song002.song, Config001.map and Config002.map,
// all made by the program's own writers. False when a file cannot be written.
bool WriteFactorySet(const std::string& folder);

}  // namespace veldo
