#pragma once
// A source that plays a fixed plan: its passes one after another, and with loop on the first
// again after the last. What the command line plays, and the shape a song takes (one pass per
// step, built when playing starts). Its timing is fixed: tempo changes wait for the next plan.

#include "player/PassSource.h"

namespace veldo {

class PlanPassSource final : public PassSource {
public:
    explicit PlanPassSource(RunPlan plan) : plan_(std::move(plan)) {}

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
};

}  // namespace veldo
