/*
 * Checks Song's step list. Insert places a step before an index and appends for an index below
 * zero or at or past the end. Replace, get and remove refuse indexes outside the list and leave it
 * unchanged, clear keeps the name, and the list stops at kSongMaxSteps.
 */
#include <gtest/gtest.h>

#include "song/Song.h"

namespace veldo {
namespace {

// Every step uses kMainA, so PatternsOf compares pattern numbers alone.
SongStep StepOf(int pattern) { return MakeStep(pattern, StepKind::kMainA); }

std::vector<int> PatternsOf(const Song& song) {
    std::vector<int> out;
    for (const auto& s : song.steps()) out.push_back(PatternNumberOf(s));
    return out;
}

TEST(SongList, InsertsBeforeAnIndexOrAppends) {
    Song song;
    EXPECT_TRUE(song.insert(-1, StepOf(1)));  // no row selected
    EXPECT_TRUE(song.insert(0, StepOf(2)));
    EXPECT_TRUE(song.insert(1, StepOf(3)));
    EXPECT_TRUE(song.insert(3, StepOf(4)));   // one past the end: appended
    EXPECT_TRUE(song.insert(99, StepOf(5)));  // appended
    // Traced: [1], then 2 before 0 gives [2, 1], 3 before 1 gives [2, 3, 1], and indexes 3 and 99
    // append 4 and 5.
    EXPECT_EQ(PatternsOf(song), (std::vector<int>{2, 3, 1, 4, 5}));
}

TEST(SongList, IndexOperationsRefuseIndexesOutsideTheList) {
    Song song;
    song.append(StepOf(1));
    song.append(StepOf(2));
    const Song before = song;
    for (int i : {-1, 2, 50}) {
        EXPECT_FALSE(song.replace(i, StepOf(9))) << i;
        EXPECT_FALSE(song.get(i).has_value()) << i;
        EXPECT_FALSE(song.remove(i)) << i;
    }
    // Comparing with the copy shows that no refused call changed the list.
    EXPECT_EQ(song, before);
}

TEST(SongList, ReplaceGetRemoveAndClear) {
    Song song("Show");
    for (int p : {1, 2, 3}) song.append(StepOf(p));
    EXPECT_TRUE(song.replace(1, MakeStep(7, StepKind::kBFill)));
    EXPECT_EQ(song.get(1), MakeStep(7, StepKind::kBFill));
    EXPECT_TRUE(song.remove(0));
    EXPECT_EQ(PatternsOf(song), (std::vector<int>{7, 3}));
    song.clear();
    EXPECT_TRUE(song.empty());
    EXPECT_EQ(song.name(), "Show");
}

TEST(SongList, HoldsAtMost128Steps) {
    Song song;
    for (std::size_t i = 0; i < kSongMaxSteps; ++i) ASSERT_TRUE(song.append(StepOf(1)));
    EXPECT_TRUE(song.full());
    // Once full, both append and insert fail, and the first step is still the one first appended.
    EXPECT_FALSE(song.append(StepOf(2)));
    EXPECT_FALSE(song.insert(0, StepOf(2)));
    EXPECT_EQ(song.size(), kSongMaxSteps);
    EXPECT_EQ(song.get(0), StepOf(1));
}

}  // namespace
}  // namespace veldo
