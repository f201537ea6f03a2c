/*
 * Checks CheckStep, which validates the step editor's pattern text, kind and fill text for an add
 * or a modify and returns a status with the encoded SongStep, and also checks the lower-level
 * ParseBeatTick. A fixture writes pattern files 1, 3, 5 and 999 into a temp play folder, so the
 * pattern-file check can pass or fail. Run feeds table rows through CheckStep and compares the
 * exact message, checks that ok() agrees with an empty message, and compares the step words when a
 * row gives them. The first failing check decides the message.
 */
#include <gtest/gtest.h>

#include <optional>

#include "TempDir.h"
#include "common/Messages.h"
#include "song/FillTime.h"
#include "song/StepCheck.h"

namespace veldo {
namespace {

using K = StepKind;
constexpr StepEdit kAdd = StepEdit::kAdd;
constexpr StepEdit kModify = StepEdit::kModify;

// One table row; the fill text only matters for the "/ Fill" kinds.
struct Case {
    StepEdit edit;
    std::size_t count;
    const char* pattern;
    StepKind kind;
    const char* fill;
    std::string message;             // empty: accepted
    std::optional<SongStep> step{};  // the words when accepted
};

// Turns a message constant into a std::string so it can be concatenated and stored in Case.
std::string S(std::string_view text) { return std::string(text); }

class StepCheckTest : public ::testing::Test {
protected:
    // Ptn007.ptn is not written, so adding pattern 7 reaches the missing-pattern message.
    void SetUp() override {
        for (const char* name : {"Ptn001.ptn", "Ptn003.ptn", "Ptn005.ptn", "Ptn999.ptn"})
            dir_.write(name, std::string("PTSH"));
    }
    void Run(const std::vector<Case>& cases) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            StepInput in;
            in.edit = c.edit;
            in.stepCount = c.count;
            in.patternText = c.pattern;
            in.kind = c.kind;
            in.fillText = c.fill;
            in.playFolder = dir_.path();
            const StepCheckResult r = CheckStep(in);
            // Labels any failure with the row index and its inputs.
            SCOPED_TRACE(testing::Message()
                         << "case " << i << ": pattern '" << c.pattern << "' kind "
                         << StepKindName(c.kind) << " fill '" << c.fill << "'");
            EXPECT_EQ(r.status.message(), c.message);
            EXPECT_EQ(r.status.ok(), c.message.empty());
            if (c.step) {
                EXPECT_EQ(r.step, *c.step);
            }
        }
    }
    test::TempDir dir_;
};

// Pattern text is trimmed and must be plain digits from 1 to 999. Fill text is trimmed and split
// at exactly one ':', with beats up to 128 and ticks below 192. The word is (beat - 1) * 192 +
// tick, e.g. 128:191 gives 127 * 192 + 191 = 24575.
TEST_F(StepCheckTest, EveryMessageOfTheChecks) {
    // The expected message puts the missing file name between a head text and a tail text.
    const std::string missing7 =
        S(msg::kSongPatternMissing) + "Ptn007.ptn" + S(msg::kSongPatternMissingTail);
    // 999:999 is the one out-of-range pair allowed, and it gives 0xFFFF, the no-fill word; a
    // modify with an empty fill also stores 0xFFFF, so that A / Fill row comes back with Main A
    // words.
    Run({
        // 1: adding to a full list; changing a step of a full list is fine.
        {kAdd, 128, "5", K::kMainA, "", S(msg::kSongTooManySteps)},
        {kAdd, 200, "5", K::kMainA, "", S(msg::kSongTooManySteps)},
        {kAdd, 127, "5", K::kMainA, "", "", SongStep{0x0010, 0xFFFF}},
        {kModify, 128, "5", K::kMainA, "", "", SongStep{0x0010, 0xFFFF}},
        // 2: the pattern number.
        {kAdd, 0, "", K::kMainA, "", S(msg::kSongPatternNull)},
        {kModify, 0, "  ", K::kMainA, "", S(msg::kSongPatternNull)},
        {kAdd, 0, "5a", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kAdd, 0, "-5", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kAdd, 0, "+5", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kAdd, 0, "5.0", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kAdd, 0, "1 2", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kModify, 0, "0", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kModify, 0, "000", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kModify, 0, "1000", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kModify, 0, "99999999999", K::kMainA, "", S(msg::kSongPatternDecimal)},
        {kAdd, 0, " 005 ", K::kMainA, "", "", SongStep{0x0010, 0xFFFF}},
        {kAdd, 0, "999", K::kMainB, "", "", SongStep{0x0F9A, 0xFFFF}},
        // 3: an empty fill time is refused when adding, means no fill when changing.
        {kAdd, 0, "5", K::kAInsertFill, "", S(msg::kSongFillNull)},
        {kAdd, 0, "5", K::kBInsertFill, " ", S(msg::kSongFillNull)},
        {kModify, 0, "5", K::kAInsertFill, " ", "", SongStep{0x0010, 0xFFFF}},
        // 4: two parts of digits around one ':'.
        {kAdd, 0, "5", K::kAInsertFill, "002096", S(msg::kSongFillFormat)},
        {kAdd, 0, "5", K::kAInsertFill, "002;096", S(msg::kSongFillFormat)},
        {kAdd, 0, "5", K::kAInsertFill, "1:2:3", S(msg::kSongFillFormat)},
        {kAdd, 0, "5", K::kAInsertFill, "a02:096", S(msg::kSongFillDecimal)},
        {kAdd, 0, "5", K::kAInsertFill, "002:-96", S(msg::kSongFillDecimal)},
        {kAdd, 0, "5", K::kAInsertFill, "002: 96", S(msg::kSongFillDecimal)},
        {kAdd, 0, "5", K::kAInsertFill, "002:", S(msg::kSongFillDecimal)},
        {kAdd, 0, "5", K::kAInsertFill, ":096", S(msg::kSongFillDecimal)},
        {kAdd, 0, "5", K::kAInsertFill, ":", S(msg::kSongFillDecimal)},
        // 5 and 8: a "/ Fill" step must cut in after its start.
        {kAdd, 0, "5", K::kAInsertFill, "000:000", S(msg::kSongFillAfterStart)},
        {kAdd, 0, "5", K::kBInsertFill, "0:0", S(msg::kSongFillAfterStart)},
        {kAdd, 0, "5", K::kAInsertFill, "001:000", S(msg::kSongFillAfterStart)},
        {kAdd, 0, "5", K::kBInsertFill, "000:096", S(msg::kSongFillAfterStart)},
        {kAdd, 0, "5", K::kAInsertFill, "000:191", S(msg::kSongFillAfterStart)},
        // 6: beats up to 128.
        {kAdd, 0, "5", K::kAInsertFill, "129:000", S(msg::kSongFillBeat)},
        {kAdd, 0, "5", K::kAInsertFill, "99999999999:000", S(msg::kSongFillBeat)},
        {kAdd, 0, "5", K::kAInsertFill, "128:191", "", SongStep{0x0010, 24575}},
        // 7: ticks below 192.
        {kAdd, 0, "5", K::kAInsertFill, "001:192", S(msg::kSongFillTick)},
        {kAdd, 0, "5", K::kBInsertFill, "128:500", S(msg::kSongFillTick)},
        {kAdd, 0, "5", K::kAInsertFill, "001:191", "", SongStep{0x0010, 191}},
        // 999 passes only as the pair 999:999.
        {kAdd, 0, "5", K::kAInsertFill, "999:000", S(msg::kSongFillBeat)},
        {kAdd, 0, "5", K::kAInsertFill, "999:191", S(msg::kSongFillBeat)},
        {kAdd, 0, "5", K::kAInsertFill, "005:999", S(msg::kSongFillTick)},
        {kAdd, 0, "5", K::kAInsertFill, "000:999", S(msg::kSongFillTick)},
        {kAdd, 0, "5", K::kAInsertFill, "999:999", "", SongStep{0x0010, 0xFFFF}},
        // 8: the fill word.
        {kAdd, 0, "5", K::kAInsertFill, "001:001", "", SongStep{0x0010, 1}},
        {kAdd, 0, "1", K::kBInsertFill, "002:096", "", SongStep{0x0002, 0x0120}},
        {kAdd, 0, "1", K::kBInsertFill, " 0002:96 ", "", SongStep{0x0002, 0x0120}},
        // 9: adding needs the pattern file; changing does not.
        {kAdd, 0, "7", K::kMainA, "", missing7},
        {kAdd, 0, "007", K::kBFill, "", missing7},
        {kModify, 0, "7", K::kMainA, "", "", SongStep{0x0018, 0xFFFF}},
    });
}

// Main and plain fill kinds never read the fill text, even garbage or out-of-range values, and get
// 0xFFFF or 0x0000.
TEST_F(StepCheckTest, MainAndPlainFillKindsIgnoreTheField) {
    Run({
        {kAdd, 0, "5", K::kMainA, "garbage", "", SongStep{0x0010, 0xFFFF}},
        {kAdd, 0, "5", K::kMainB, "000:000", "", SongStep{0x0012, 0xFFFF}},
        {kAdd, 0, "5", K::kAFill, "", "", SongStep{0x0010, 0x0000}},
        {kAdd, 0, "3", K::kBFill, "129:999", "", SongStep{0x000A, 0x0000}},
    });
}

// Each row breaks two rules at once, so the message shows which check runs first.
TEST_F(StepCheckTest, ChecksRunInOrder) {
    Run({
        // The step count comes before the pattern number.
        {kAdd, 128, "", K::kAInsertFill, "", S(msg::kSongTooManySteps)},
        // The pattern number before the fill time.
        {kAdd, 0, "x", K::kAInsertFill, "", S(msg::kSongPatternDecimal)},
        // Empty before the format; the format before the digits.
        {kAdd, 0, "5", K::kAInsertFill, "", S(msg::kSongFillNull)},
        {kAdd, 0, "5", K::kAInsertFill, "a:b:c", S(msg::kSongFillFormat)},
        // The beat before the tick.
        {kAdd, 0, "5", K::kAInsertFill, "200:200", S(msg::kSongFillBeat)},
        // The fill time before the pattern file.
        {kAdd, 0, "7", K::kAInsertFill, "000:000", S(msg::kSongFillAfterStart)},
        {kAdd, 0, "7", K::kAInsertFill, "001:500", S(msg::kSongFillTick)},
    });
}

// ParseBeatTick does no trimming, so a leading space is a digit error; the 999 part of "999:999"
// reads as kNoFillPart.
TEST(BeatTickParse, SplitsAroundOneColon) {
    const BeatTickParts p = ParseBeatTick("002:096");
    EXPECT_EQ(p.error, BeatTickError::kNone);
    EXPECT_EQ(p.beat, 2);
    EXPECT_EQ(p.tick, 96);
    EXPECT_EQ(ParseBeatTick("999:999").beat, kNoFillPart);
    EXPECT_EQ(ParseBeatTick("").error, BeatTickError::kFormat);
    EXPECT_EQ(ParseBeatTick("::").error, BeatTickError::kFormat);
    EXPECT_EQ(ParseBeatTick(" 1:2").error, BeatTickError::kNotDigits);
}

}  // namespace
}  // namespace veldo
