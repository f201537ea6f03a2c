#pragma once
// A source that plays a fixed plan: its passes one after another, `times` times over, and with
// loop on the first again after the last. What the command line plays, and the shape a song
// takes (one pass per step, built when playing starts). The plan holds one time through and
// each pass is handed out when its turn comes, so playing a song ten thousand times takes no
// more than playing it once. Its timing is fixed: tempo changes wait for the next plan.

#include <algorithm>

#include "player/PassSource.h"

namespace veldo {

class PlanPassSource final : public PassSource {
public:
    // `times` below 1 counts as 1. A pass's index is its place in the plan (a song's step).
    explicit PlanPassSource(RunPlan plan, std::int64_t times = 1)
        : plan_(std::move(plan)), times_(std::max<std::int64_t>(1, times)) {}

    const RunPlan& Plan() const { return plan_; }

    std::vector<std::uint32_t> OpenMessages(const PlaySettings&) const override {
        return plan_.open;
    }
    std::vector<std::uint32_t> CloseMessages(const PlaySettings&) const override {
        return plan_.close;
    }
    std::vector<std::uint32_t> VolumeMessages(const PlaySettings&) const override { return {}; }
    int NoteOffPeriodMs(const PlaySettings&) const override { return plan_.noteOffPeriodMs; }
    // Always the first pass: a plan starts where it was built to start.
    std::optional<Pass> PassFrom(std::uint32_t, const PlaySettings&) override;
    std::optional<Pass> PassAfter(const Pass& done, bool loop, const PlaySettings&) override;
    std::optional<Pass> Retime(const Pass&, std::int64_t, const PlaySettings&) override {
        return std::nullopt;
    }

private:
    RunPlan plan_;
    std::int64_t times_;
    std::int64_t time_ = 0;  // how many times through the plan have ended
};

}  // namespace veldo
