/*
 * Keeps two fixed-size tables of device names, copied from the backend under tableMutex_, and the
 * output's open state, guarded together with every SysEx send by outputMutex_. Backend name lists
 * are fetched before either lock is taken. The Resolve methods compare the stored count with the
 * backend's current count and, when they differ, rebuild that direction's table through the Find
 * methods to locate the stored name again.
 */
#include "midi/MidiPort.h"

#include <algorithm>
#include <vector>

namespace veldo {
namespace {

// Clears every slot first so entries past the new count are empty; with 20 names the count is 16
// and names 16 to 19 are left out.
unsigned FillTable(MidiPort::DeviceTable& table, const std::vector<std::string>& names) {
    const auto count =
        static_cast<unsigned>(std::min<std::size_t>(names.size(), MidiPort::kMaxDevices));
    table.fill(MidiDeviceEntry{});
    for (unsigned i = 0; i < count; ++i) table[i] = MidiDeviceEntry{i, names[i]};
    return count;
}

int IndexOf(const std::vector<std::string>& names, const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

}  // namespace

MidiPort::MidiPort(MidiBackend& backend) : backend_(backend) {}

void MidiPort::EnumerateDevices() {
    EnumerateInputs();
    EnumerateOutputs();
}

void MidiPort::EnumerateInputs() {
    const auto names = backend_.InputNames();
    std::lock_guard lock(tableMutex_);
    inputCount_ = FillTable(inputs_, names);
}

void MidiPort::EnumerateOutputs() {
    const auto names = backend_.OutputNames();
    std::lock_guard lock(tableMutex_);
    outputCount_ = FillTable(outputs_, names);
}

unsigned MidiPort::GetInputCount() const {
    std::lock_guard lock(tableMutex_);
    return inputCount_;
}

unsigned MidiPort::GetOutputCount() const {
    std::lock_guard lock(tableMutex_);
    return outputCount_;
}

MidiPort::DeviceTable MidiPort::InputTable() const {
    std::lock_guard lock(tableMutex_);
    return inputs_;
}

MidiPort::DeviceTable MidiPort::OutputTable() const {
    std::lock_guard lock(tableMutex_);
    return outputs_;
}

std::vector<std::string> MidiPort::InputNames() const {
    std::lock_guard lock(tableMutex_);
    std::vector<std::string> names;
    for (unsigned i = 0; i < inputCount_; ++i) names.push_back(inputs_[i].name);
    return names;
}

std::vector<std::string> MidiPort::OutputNames() const {
    std::lock_guard lock(tableMutex_);
    std::vector<std::string> names;
    for (unsigned i = 0; i < outputCount_; ++i) names.push_back(outputs_[i].name);
    return names;
}

std::string MidiPort::InputName(unsigned i) const {
    std::lock_guard lock(tableMutex_);
    // Indices between the count and kMaxDevices yield the empty name that FillTable left there.
    return i < kMaxDevices ? inputs_[i].name : std::string();
}

std::string MidiPort::OutputName(unsigned i) const {
    std::lock_guard lock(tableMutex_);
    return i < kMaxDevices ? outputs_[i].name : std::string();
}

bool MidiPort::OpenOutput(int index) {
    // Closing first means a failed open, or index -1, leaves the output closed rather than still
    // on the previous device.
    CloseOutput();
    if (index < 0) return false;
    // The names are taken before the lock and kept only when the open succeeds; OutputNeedsReopen
    // compares later listings against them.
    std::vector<std::string> among = backend_.OutputNames();
    std::lock_guard lock(outputMutex_);
    outputOpen_ = backend_.OpenOutput(static_cast<unsigned>(index));
    openedAmong_ = outputOpen_ ? std::move(among) : std::vector<std::string>{};
    return outputOpen_;
}

bool MidiPort::OutputNeedsReopen() {
    if (!IsOutputOpen() || !backend_.IsOutputOpen()) return true;
    const std::vector<std::string> now = backend_.OutputNames();
    std::lock_guard lock(outputMutex_);
    return now != openedAmong_;
}

bool MidiPort::CloseOutput() {
    std::lock_guard lock(outputMutex_);
    if (outputOpen_) {
        outputOpen_ = false;
        backend_.CloseOutput();
    }
    return true;
}

bool MidiPort::IsOutputOpen() const {
    std::lock_guard lock(outputMutex_);
    return outputOpen_;
}

bool MidiPort::SendLong(std::span<const std::uint8_t> message) {
    std::lock_guard lock(outputMutex_);
    if (!outputOpen_ || message.empty()) return false;
    return backend_.SendSysEx(message);
}

bool MidiPort::SendShortMessage(std::uint32_t packed) {
    // A set play-through output takes the message and the send counts as done whatever it does;
    // this path checks no open state and takes no lock.
    if (ShortMessageOutput* output = playThrough_.load()) {
        output->SendShort(packed);
        return true;
    }
    return backend_.SendShort(packed);
}

int MidiPort::FindInputByName(const std::string& name) {
    // Only this direction is listed again: the other table keeps the count its stored index
    // was chosen from, so that index can still be repaired in turn.
    const auto names = backend_.InputNames();
    std::lock_guard lock(tableMutex_);
    inputCount_ = FillTable(inputs_, names);
    // The index comes from the full backend list, so it can lie beyond the table's 16 entries.
    return IndexOf(names, name);
}

int MidiPort::FindOutputByName(const std::string& name) {
    CloseOutput();
    const auto names = backend_.OutputNames();
    std::lock_guard lock(tableMutex_);
    outputCount_ = FillTable(outputs_, names);
    return IndexOf(names, name);
}

int MidiPort::ResolveInputIndex(int index) {
    const unsigned count = GetInputCount();
    // Negative indices and indices at or past the stored count come back unchanged: with count 3,
    // index 5 gives 5.
    if (index < 0 || count <= static_cast<unsigned>(index)) return index;
    const std::size_t now = backend_.InputNames().size();
    // Equal counts are taken as no change, so one device swapped for another leaves the index as
    // it is; with count 3 stored and 4 devices now, index 1's name is looked up again.
    if (count == now) return index;
    return FindInputByName(InputName(static_cast<unsigned>(index)));  // refills the table
}

int MidiPort::ResolveOutputIndex(int index) {
    const unsigned count = GetOutputCount();
    if (index < 0 || count <= static_cast<unsigned>(index)) return index;
    const std::size_t now = backend_.OutputNames().size();
    if (count == now) return index;
    return FindOutputByName(OutputName(static_cast<unsigned>(index)));  // refills the table
}

}  // namespace veldo
