/*
 * Brings play settings into range, derives the tempo's timing values, and trims a pass so that
 * play can resume from an elapsed count.
 */
#include "player/Schedule.h"

#include <algorithm>

#include "common/Text.h"

namespace veldo {

int ClampTempo(int tempo) { return std::clamp(tempo, kMinTempo, kMaxTempo); }
int ClampChannel(int channel) { return std::clamp(channel, kMinChannel, kMaxChannel); }
int ClampVolume(int volume) { return std::clamp(volume, 0, kMaxVolume); }

double MsPerTick(int tempo) {
    return 60000.0 / static_cast<double>(ClampTempo(tempo)) * (1.0 / kTicksPerBeat);
}

int NoteOffPeriodMs(int tempo) {
    return 1440000 / (ClampTempo(tempo) * static_cast<int>(kTicksPerBeat));
}

Pass TrimPass(const Pass& pass, std::int64_t fromMs) {
    Pass rest = pass;
    // The cursor is recomputed only when the start moves. Notes are kept by comparing against
    // fromMs itself, so a fromMs before firstMs keeps every note.
    rest.firstMs = std::clamp(fromMs, pass.firstMs, pass.lastMs);
    if (rest.firstMs != pass.firstMs)
        rest.firstTick = CursorAtElapsed(rest.firstMs, pass.msPerTick);
    rest.notes.clear();
    for (const PassNote& note : pass.notes)
        if (note.ms >= fromMs) rest.notes.push_back(note);
    return rest;
}

std::uint32_t CursorAtElapsed(std::int64_t elapsed, double msPerTick) {
    if (elapsed <= 0 || msPerTick <= 0) return 0;
    // Example: elapsed 10 at 3.125 ms per tick gives 3.2, which is cut to cursor 3.
    return static_cast<std::uint32_t>(static_cast<double>(elapsed) / msPerTick);
}

}  // namespace veldo
