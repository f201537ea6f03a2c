/*
 * Hands out a fixed plan's passes in index order. time_ counts the finished times through, so the
 * plan restarts at its front until times_ is reached, and after that only with loop on.
 */
#include "player/PlanPassSource.h"

namespace veldo {

std::optional<Pass> PlanPassSource::PassFrom(std::uint32_t, const PlaySettings&) {
    time_ = 0;
    if (plan_.passes.empty()) return std::nullopt;
    return plan_.passes.front();
}

std::optional<Pass> PlanPassSource::PassAfter(const Pass& done, bool loop, const PlaySettings&) {
    if (plan_.passes.empty()) return std::nullopt;
    // An index below 0 counts as -1, so the next pass is the plan's first.
    const auto next = static_cast<std::size_t>(std::max(done.index, -1) + 1);
    if (next < plan_.passes.size()) return plan_.passes[next];
    // One time through has ended.
    if (++time_ < times_) return plan_.passes.front();
    if (!loop) return std::nullopt;
    time_ = 0;
    return plan_.passes.front();
}

}  // namespace veldo
