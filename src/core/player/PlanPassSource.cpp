#include "player/PlanPassSource.h"

#include <algorithm>

namespace veldo {

std::optional<Pass> PlanPassSource::PassFrom(std::uint32_t, const PlaySettings&) {
    if (plan_.passes.empty()) return std::nullopt;
    return plan_.passes.front();
}

std::optional<Pass> PlanPassSource::PassAfter(const Pass& done, bool loop, const PlaySettings&) {
    const auto next = static_cast<std::size_t>(std::max(done.index, -1) + 1);
    if (next < plan_.passes.size()) return plan_.passes[next];
    if (loop && !plan_.passes.empty()) return plan_.passes.front();
    return std::nullopt;
}

}  // namespace veldo
