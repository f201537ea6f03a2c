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

TEST(PatternPassSource, ANewSnapshotIsPlayedFromTheNextPassOn) {
    PatternPassSource source(Shared(MakeSection({{0, 0}, {0, 96}})));
    const auto first = source.PassFrom(0, MakeSettings(100));
    ASSERT_TRUE(first);
    source.SetSection(Shared(MakeSection({{3, 0}})));
    // A tempo change within the pass keeps playing what the pass was built from.
    const auto retimed = source.Retime(*first, 10, MakeSettings(120));
    ASSERT_TRUE(retimed);
    ASSERT_EQ(retimed->notes.size(), 1u);
    EXPECT_EQ(retimed->notes[0].message, NoteOn10(0, 100));
    const auto next = source.PassAfter(*first, true, MakeSettings(100));
    ASSERT_TRUE(next);
    ASSERT_EQ(next->notes.size(), 1u);
    EXPECT_EQ(next->notes[0].message, NoteOn10(3, 100));
    // Emptied by the editor: the loop ends.
    source.SetSection(nullptr);
    EXPECT_FALSE(source.PassAfter(*next, true, MakeSettings(100)));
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
