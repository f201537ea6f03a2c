// The pattern source: where each pass starts, and which snapshot it plays.
#include <gtest/gtest.h>

#include "PlayerFixtures.h"
#include "player/PatternPassSource.h"
#include "player/PatternSchedule.h"

namespace veldo {
namespace {

using test::MakeSection;
using test::MakeSettings;
using test::NoteOn10;

std::shared_ptr<const PlaySection> Shared(const PlaySection& section) {
    return std::make_shared<const PlaySection>(section);
}

TEST(PatternPassSource, LoopStartsAtTickZeroNotAtTheCursor) {
    PatternPassSource source(Shared(MakeSection({{0, 0}, {1, 100}})));
    const auto first = source.PassFrom(96, MakeSettings(100));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->firstMs, 300);
    EXPECT_EQ(first->notes.size(), 1u);
    const auto next = source.PassAfter(*first, true, MakeSettings(100));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->firstMs, 0);
    EXPECT_EQ(next->notes.size(), 2u);
    EXPECT_FALSE(source.PassAfter(*first, false, MakeSettings(100)));
}

TEST(PatternPassSource, AnEditedSnapshotPlaysFromWherePlayingIsThenWhole) {
    PatternPassSource source(Shared(MakeSection({{0, 0}, {0, 96}, {1, 400}})));
    const auto first = source.PassFrom(0, MakeSettings(100));
    ASSERT_TRUE(first);
    // Edited while the pass is at elapsed 10 (tick 3): the note of tick 96 moved to 192, one
    // added at tick 2 (behind the position) and the one of tick 400 removed.
    source.SetSection(Shared(MakeSection({{0, 0}, {3, 2}, {0, 192}})));
    const auto edited = source.Retime(*first, 10, MakeSettings(100));
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->firstMs, 10);
    EXPECT_EQ(edited->firstTick, 3u);
    ASSERT_EQ(edited->notes.size(), 1u);
    EXPECT_EQ(edited->notes[0].ms, 600);
    EXPECT_EQ(edited->notes[0].message, NoteOn10(0, 100));
    // It ends with the edited section's last beat (beat 1), no longer with beat 2.
    EXPECT_EQ(edited->lastMs, 1200);
    // A tempo change afterwards goes on from the same snapshot.
    const auto retimed = source.Retime(*edited, 300, MakeSettings(200));
    ASSERT_TRUE(retimed);
    ASSERT_EQ(retimed->notes.size(), 1u);
    EXPECT_EQ(retimed->notes[0].ms, 300);
    const auto next = source.PassAfter(*retimed, true, MakeSettings(100));
    ASSERT_TRUE(next);
    ASSERT_EQ(next->notes.size(), 3u);
    EXPECT_EQ(next->notes[1].message, NoteOn10(3, 100));
    // Emptied while playing: the pass ends where playing is, and the loop with it.
    source.SetSection(nullptr);
    const auto emptied = source.Retime(*next, 20, MakeSettings(100));
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->notes.empty());
    EXPECT_EQ(emptied->lastMs, emptied->firstMs);
    EXPECT_FALSE(source.PassAfter(*emptied, true, MakeSettings(100)));
}

TEST(PatternPassSource, MessagesOfARun) {
    PatternPassSource source;
    PlaySettings settings = MakeSettings(255);
    settings.volume = 64;
    settings.kit = 5;
    settings.channel = 2;
    EXPECT_EQ(source.OpenMessages(settings), (std::vector<std::uint32_t>{0x400BB9, 0x04C1}));
    EXPECT_EQ(source.VolumeMessages(settings), (std::vector<std::uint32_t>{0x400BB9}));
    EXPECT_EQ(source.CloseMessages(settings), PatternCloseMessages());
    EXPECT_EQ(source.NoteOffPeriodMs(settings), 29);
}

}  // namespace
}  // namespace veldo
