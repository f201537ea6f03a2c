#pragma once
// The pattern player's source: the editor's latest snapshot of the shown section. The editor
// hands a new snapshot after every edit from its own thread and tells the runner
// (PlayerRunner::SourceChanged); the runner takes the latest at each pass boundary, at Play and
// seek, and at once when told, so an edit is heard from where playing is and the runner never
// waits for the editor.

#include <atomic>
#include <memory>

#include "player/PassSource.h"
#include "player/PlaySection.h"

namespace veldo {

class PatternPassSource final : public PassSource {
public:
    PatternPassSource();
    explicit PatternPassSource(std::shared_ptr<const PlaySection> section);

    // Any thread.
    void SetSection(std::shared_ptr<const PlaySection> section);
    std::shared_ptr<const PlaySection> Section() const;

    std::vector<std::uint32_t> OpenMessages(const PlaySettings& settings) const override;
    std::vector<std::uint32_t> CloseMessages(const PlaySettings& settings) const override;
    std::vector<std::uint32_t> VolumeMessages(const PlaySettings& settings) const override;
    int NoteOffPeriodMs(const PlaySettings& settings) const override;
    std::optional<Pass> PassFrom(std::uint32_t position, const PlaySettings& settings) override;
    std::optional<Pass> PassAfter(const Pass& done, bool loop,
                                  const PlaySettings& settings) override;
    std::optional<Pass> Retime(const Pass& current, std::int64_t nextElapsed,
                               const PlaySettings& settings) override;

private:
    std::optional<Pass> Begin(std::uint32_t position, const PlaySettings& settings);

    std::atomic<std::shared_ptr<const PlaySection>> latest_;
    // The snapshot the current pass was built from (runner thread only).
    std::shared_ptr<const PlaySection> playing_;
};

}  // namespace veldo
