#pragma once
// What a PlayerRunner plays: a source hands it one pass at a time and says how a run opens and
// closes. The runner calls these on its own thread only, one call at a time; a source that the
// editor feeds from another thread hands over its data atomically.

#include <cstdint>
#include <optional>
#include <vector>

#include "player/Schedule.h"

namespace veldo {

class PassSource {
public:
    virtual ~PassSource() = default;

    // Sent when a run starts (Play from Stopped or Paused), in order.
    virtual std::vector<std::uint32_t> OpenMessages(const PlaySettings& settings) const = 0;
    // Sent when a run ends, after the pending note-offs.
    virtual std::vector<std::uint32_t> CloseMessages(const PlaySettings& settings) const = 0;
    // Sent at once when the volume changes.
    virtual std::vector<std::uint32_t> VolumeMessages(const PlaySettings& settings) const = 0;
    // The period of the run's note-off grid.
    virtual int NoteOffPeriodMs(const PlaySettings& settings) const = 0;

    // The pass that starts playing at tick `position` (Play, resume, seek); nothing when there
    // is nothing to play.
    virtual std::optional<Pass> PassFrom(std::uint32_t position, const PlaySettings& settings) = 0;
    // The pass after `done`; nothing ends the run there.
    virtual std::optional<Pass> PassAfter(const Pass& done, bool loop,
                                          const PlaySettings& settings) = 0;
    // `current` from the elapsed count `nextElapsed` on, under changed settings (tempo,
    // channel, note table) or changed content, keeping the position in ticks. Nothing keeps
    // `current` as it is.
    virtual std::optional<Pass> Retime(const Pass& current, std::int64_t nextElapsed,
                                       const PlaySettings& settings) = 0;
};

}  // namespace veldo
