#pragma once
// The program's tables of MIDI devices and its output port, over whichever MIDI backend the
// program runs on. The engine opens its input through Backend(); the players send their
// channel messages with SendShortMessage.
//
// The players' messages may play through another output (the built-in drum synth) instead of
// the module's: SetPlayThrough turns them there, while SendLong (every file transfer) always
// goes to the module's port.
//
// Every call may come from any thread: the window's, the one that follows the module through
// its ports coming and going, the engine's and the players'. Opening and closing are best kept
// to one thread at a time (the follower and the window agree on that between them).

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "midi/MidiBackend.h"
#include "midi/ShortMessageOutput.h"

namespace veldo {

struct MidiDeviceEntry {
    unsigned index = 0;
    std::string name;
};

class MidiPort {
public:
    // Devices listed per direction; further ones are left out and the counts stop here.
    static constexpr unsigned kMaxDevices = 16;
    using DeviceTable = std::array<MidiDeviceEntry, kMaxDevices>;

    // Lists nothing until EnumerateDevices.
    explicit MidiPort(MidiBackend& backend);
    MidiPort(const MidiPort&) = delete;
    MidiPort& operator=(const MidiPort&) = delete;

    MidiBackend& Backend() { return backend_; }

    // Fills both tables afresh from the backend.
    void EnumerateDevices();
    unsigned GetInputCount() const;
    unsigned GetOutputCount() const;
    DeviceTable InputTable() const;
    DeviceTable OutputTable() const;
    // The names listed, in order (as many as the counts).
    std::vector<std::string> InputNames() const;
    std::vector<std::string> OutputNames() const;
    // The name of entry i; empty beyond the count.
    std::string InputName(unsigned i) const;
    std::string OutputName(unsigned i) const;

    // Closes the current output, then opens device `index`. -1 stands for the system's MIDI
    // mapper, which this platform does not have: the output then stays closed.
    bool OpenOutput(int index);
    // True when nothing was open or the close succeeded.
    bool CloseOutput();
    bool IsOutputOpen() const;
    // Whether the output must be opened again before playing: it is not open (or its MIDI
    // system went away), or the output devices listed now differ from those listed when it was
    // opened. The module unplugged and plugged back shows so: the open port then reaches
    // nothing, although it still counts as open.
    bool OutputNeedsReopen();

    // Sends one complete SysEx message; false when the output is closed or the message is empty,
    // without a word to the backend. Sends from several threads go out one after another.
    bool SendLong(std::span<const std::uint8_t> message);
    // Sends one channel message packed as status | data1 << 8 | data2 << 16, straight to the
    // backend, or to the play-through output when one is set.
    bool SendShortMessage(std::uint32_t packed);

    // The output the channel messages play through; nullptr: the module's MIDI output. The
    // output must stay alive until it is replaced and no send can still be running into it.
    void SetPlayThrough(ShortMessageOutput* output) { playThrough_.store(output); }
    ShortMessageOutput* PlayThrough() const { return playThrough_.load(); }

    // Lists that direction again and answers the index of the first device whose name equals
    // `name` byte for byte, searching every device of the direction (also beyond the table);
    // -1 when none does. Looking up an output closes the output first.
    int FindInputByName(const std::string& name);
    int FindOutputByName(const std::string& name);

    // A stored device index repaired by name: when the count of the last listing is greater
    // than `index` and differs from the number of devices the system has now, devices came or
    // went since, so the entry's name is looked up again (-1 when it is gone). Otherwise the
    // index stands as it is.
    int ResolveInputIndex(int index);
    int ResolveOutputIndex(int index);

private:
    void EnumerateInputs();
    void EnumerateOutputs();

    MidiBackend& backend_;
    mutable std::mutex tableMutex_;  // the two tables and their counts
    unsigned inputCount_ = 0;
    unsigned outputCount_ = 0;
    DeviceTable inputs_{};
    DeviceTable outputs_{};

    mutable std::mutex outputMutex_;  // the output's state and every long send
    bool outputOpen_ = false;
    std::vector<std::string> openedAmong_;  // the output devices listed when it was opened
    std::atomic<ShortMessageOutput*> playThrough_{nullptr};
};

}  // namespace veldo
