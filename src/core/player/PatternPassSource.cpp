/*
 * Feeds the player passes built from the newest section snapshot. The editor publishes snapshots
 * through the atomic latest_. The runner thread copies it into playing_ when a pass begins and
 * compares the two in Retime, so an edit reaches playback mid-pass without the runner waiting on
 * the editor.
 */
#include "player/PatternPassSource.h"

#include "player/PatternSchedule.h"

namespace veldo {

// latest_ always holds a section, so Begin and Retime can dereference it; a null section passed in
// becomes an empty one.
PatternPassSource::PatternPassSource() : latest_(std::make_shared<const PlaySection>()) {}

PatternPassSource::PatternPassSource(std::shared_ptr<const PlaySection> section)
    : latest_(section ? std::move(section) : std::make_shared<const PlaySection>()) {}

void PatternPassSource::SetSection(std::shared_ptr<const PlaySection> section) {
    latest_.store(section ? std::move(section) : std::make_shared<const PlaySection>());
}

std::shared_ptr<const PlaySection> PatternPassSource::Section() const { return latest_.load(); }

std::vector<std::uint32_t> PatternPassSource::OpenMessages(const PlaySettings& settings) const {
    return PatternOpenMessages(settings);
}

std::vector<std::uint32_t> PatternPassSource::CloseMessages(const PlaySettings&) const {
    return PatternCloseMessages();
}

std::vector<std::uint32_t> PatternPassSource::VolumeMessages(const PlaySettings& settings) const {
    return {VolumeMessage(settings.volume)};
}

int PatternPassSource::NoteOffPeriodMs(const PlaySettings& settings) const {
    return veldo::NoteOffPeriodMs(settings.tempo);
}

std::optional<Pass> PatternPassSource::Begin(std::uint32_t position, const PlaySettings& settings) {
    playing_ = latest_.load();
    return BuildPatternPass(*playing_, settings, position);
}

std::optional<Pass> PatternPassSource::PassFrom(std::uint32_t position,
                                                const PlaySettings& settings) {
    return Begin(position, settings);
}

std::optional<Pass> PatternPassSource::PassAfter(const Pass&, bool loop,
                                                 const PlaySettings& settings) {
    // A loop starts again at tick 0, not at the cursor where playing began.
    if (!loop) return std::nullopt;
    // Each loop pass reloads the newest snapshot, so edits made during the previous pass are
    // heard.
    return Begin(0, settings);
}

std::optional<Pass> PatternPassSource::Retime(const Pass& current, std::int64_t nextElapsed,
                                              const PlaySettings& settings) {
    // Before any Begin there is nothing to retime, and returning nothing keeps the current pass.
    if (!playing_) return std::nullopt;
    // Snapshots are compared by pointer, so only a newly stored section counts as an edit.
    // Otherwise the same section is retimed to the new settings.
    if (auto latest = latest_.load(); latest != playing_) {
        // The section was edited: the rest of the pass comes from the new snapshot.
        playing_ = std::move(latest);
        return ResumePatternPass(*playing_, current, nextElapsed, settings);
    }
    return RetimePatternPass(*playing_, current, nextElapsed, settings);
}

}  // namespace veldo
