/*
 * Checks the pad value rules. CheckKitPadValues tests each shown field against its range and
 * reports the first bad one in a fixed order. StoredPad and ShownValues convert between the shown
 * values and the stored KitPad form. CheckKitVolume and CheckKitName test the kit-wide volume and
 * name. The range cases start from Valid() and change one field, so any message comes from that
 * field alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Messages.h"
#include "kit/KitPadValues.h"

namespace veldo {
namespace {

// Valid values every case starts from.
KitPadValues Valid() { return KitPadValues{500, 16, 0, 16, 0, -2, 1, 1}; }

// One boundary case: set changes a single field of Valid(), and message is the exact text
// CheckKitPadValues must return.
struct RangeCase {
    const char* what;
    void (*set)(KitPadValues&);
    std::string_view message;  // empty: the values pass
};

// For every field, both ends of its range pass and the value one past each end fails: voice 1 to
// 1120, volume and reverb 0 to 32, pan and pitch -8 to 8, decay -5 to 0, and repeat and exclusive
// 0 to 2.
const std::vector<RangeCase> kRangeCases = {
    {"voice 1", [](KitPadValues& v) { v.voice = 1; }, {}},
    {"voice 1120", [](KitPadValues& v) { v.voice = 1120; }, {}},
    {"voice 0", [](KitPadValues& v) { v.voice = 0; }, msg::kKitVoiceRange},
    {"voice 1121", [](KitPadValues& v) { v.voice = 1121; }, msg::kKitVoiceRange},
    {"volume 0", [](KitPadValues& v) { v.volume = 0; }, {}},
    {"volume 32", [](KitPadValues& v) { v.volume = 32; }, {}},
    {"volume -1", [](KitPadValues& v) { v.volume = -1; }, msg::kKitVolumeRange},
    {"volume 33", [](KitPadValues& v) { v.volume = 33; }, msg::kKitVolumeRange},
    {"pan -8", [](KitPadValues& v) { v.pan = -8; }, {}},
    {"pan 8", [](KitPadValues& v) { v.pan = 8; }, {}},
    {"pan -9", [](KitPadValues& v) { v.pan = -9; }, msg::kKitPanRange},
    {"pan 9", [](KitPadValues& v) { v.pan = 9; }, msg::kKitPanRange},
    {"reverb 0", [](KitPadValues& v) { v.reverb = 0; }, {}},
    {"reverb 32", [](KitPadValues& v) { v.reverb = 32; }, {}},
    {"reverb -1", [](KitPadValues& v) { v.reverb = -1; }, msg::kKitReverbRange},
    {"reverb 33", [](KitPadValues& v) { v.reverb = 33; }, msg::kKitReverbRange},
    {"pitch -8", [](KitPadValues& v) { v.pitch = -8; }, {}},
    {"pitch 8", [](KitPadValues& v) { v.pitch = 8; }, {}},
    {"pitch -9", [](KitPadValues& v) { v.pitch = -9; }, msg::kKitPitchRange},
    {"pitch 9", [](KitPadValues& v) { v.pitch = 9; }, msg::kKitPitchRange},
    {"decay -5", [](KitPadValues& v) { v.decay = -5; }, {}},
    {"decay 0", [](KitPadValues& v) { v.decay = 0; }, {}},
    {"decay -6", [](KitPadValues& v) { v.decay = -6; }, msg::kKitDecayRange},
    {"decay 1", [](KitPadValues& v) { v.decay = 1; }, msg::kKitDecayRange},
    {"repeat 0", [](KitPadValues& v) { v.repeat = 0; }, {}},
    {"repeat 2", [](KitPadValues& v) { v.repeat = 2; }, {}},
    {"repeat -1", [](KitPadValues& v) { v.repeat = -1; }, msg::kKitRepeatRange},
    {"repeat 3", [](KitPadValues& v) { v.repeat = 3; }, msg::kKitRepeatRange},
    {"exclusive 0", [](KitPadValues& v) { v.exclusive = 0; }, {}},
    {"exclusive 2", [](KitPadValues& v) { v.exclusive = 2; }, {}},
    // One message covers repeat and exclusive.
    {"exclusive -1", [](KitPadValues& v) { v.exclusive = -1; }, msg::kKitRepeatRange},
    {"exclusive 3", [](KitPadValues& v) { v.exclusive = 3; }, msg::kKitRepeatRange},
};

TEST(KitPadValues, EachFieldJustInsideAndJustOutsideItsRange) {
    ASSERT_TRUE(CheckKitPadValues(Valid()));
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(c.what);
        KitPadValues v = Valid();
        c.set(v);
        const Status s = CheckKitPadValues(v);
        // Success and an empty message must go together, so a pass that carries a message or a
        // failure without one both fail the test.
        EXPECT_EQ(s.ok(), c.message.empty());
        EXPECT_EQ(s.message(), std::string(c.message));
    }
}

TEST(KitPadValues, TheFirstBadFieldInTheEditorsOrderIsReported) {
    struct OrderCase {
        const char* what;
        void (*set)(KitPadValues&);
        std::string_view message;
    };
    // Each case breaks two fields and sets the one later in the check order first, so only the
    // check order decides which message comes back. That order is voice, volume, pan, reverb,
    // pitch, decay, then repeat.
    const std::vector<OrderCase> cases = {
        {"voice before exclusive",
         [](KitPadValues& v) {
             v.exclusive = 9;
             v.voice = 0;
         },
         msg::kKitVoiceRange},
        {"volume before pan",
         [](KitPadValues& v) {
             v.pan = 20;
             v.volume = 40;
         },
         msg::kKitVolumeRange},
        {"pan before reverb",
         [](KitPadValues& v) {
             v.reverb = 99;
             v.pan = -9;
         },
         msg::kKitPanRange},
        // Reverb comes before pitch although the file stores pitch first.
        {"reverb before pitch",
         [](KitPadValues& v) {
             v.pitch = 9;
             v.reverb = 33;
         },
         msg::kKitReverbRange},
        {"pitch before decay",
         [](KitPadValues& v) {
             v.decay = 1;
             v.pitch = -9;
         },
         msg::kKitPitchRange},
        {"decay before repeat",
         [](KitPadValues& v) {
             v.repeat = 3;
             v.decay = -6;
         },
         msg::kKitDecayRange},
        {"voice before everything",
         [](KitPadValues& v) { v = KitPadValues{0, 33, 9, 33, 9, 1, 3, 3}; }, msg::kKitVoiceRange},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        KitPadValues v = Valid();
        c.set(v);
        EXPECT_EQ(CheckKitPadValues(v).message(), std::string(c.message));
    }
}

TEST(KitPadValues, ConvertToTheStoredFormAndBack) {
    struct Case {
        KitPadValues shown;
        KitPad stored;
    };
    // In the stored form voice is one less, pan and pitch are raised by 8, and decay is raised by
    // 5; volume, reverb, repeat and exclusive are unchanged. In the third case 257 becomes 256,
    // pan -2 becomes 6, pitch 3 becomes 11 and decay -1 becomes 4.
    const std::vector<Case> cases = {
        // voice, volume, pan, reverb, pitch, decay, repeat, exclusive
        {{1, 0, -8, 0, -8, -5, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{1120, 32, 8, 32, 8, 0, 2, 2}, {1119, 32, 16, 32, 16, 5, 2, 2}},
        {{257, 28, -2, 8, 3, -1, 1, 1}, {256, 28, 6, 8, 11, 4, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredPad(c.shown), c.stored);
        EXPECT_EQ(ShownValues(c.stored), c.shown);
    }
}

TEST(KitPadValues, StoredBytesOutsideTheRangesShowAsTheyAre) {
    // A foreign file may hold anything; showing it must not wrap or clamp.
    const KitPad pad{0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const KitPadValues v = ShownValues(pad);
    // ShownValues undoes the shifts without wrapping: voice is 0xFFFF + 1 = 65536, pan and pitch
    // are 255 - 8 = 247, and decay is 255 - 5 = 250.
    EXPECT_EQ(v, (KitPadValues{65536, 255, 247, 255, 247, 250, 255, 255}));
    // Voice is first in the check order, so its message is the one reported among all the bad
    // fields.
    EXPECT_EQ(CheckKitPadValues(v).message(), std::string(msg::kKitVoiceRange));
}

TEST(KitVolume, RangeIsZeroToThirtyTwo) {
    // The kit volume has its own message, separate from the pad volume's, although both use the
    // range 0 to 32.
    EXPECT_TRUE(CheckKitVolume(0));
    EXPECT_TRUE(CheckKitVolume(32));
    EXPECT_EQ(CheckKitVolume(-1).message(), std::string(msg::kKitKitVolumeRange));
    EXPECT_EQ(CheckKitVolume(33).message(), std::string(msg::kKitKitVolumeRange));
}

TEST(KitName, FollowsTheNameRule) {
    for (const char* good : {"", "Jazz-1", "Rock&Pop", "It's A_B", "12345678"})
        EXPECT_TRUE(CheckKitName(good)) << good;
    // The empty name and a full eight characters pass. A non-ASCII letter, a tab, a slash, a dot
    // and an exclamation mark each fail with the one name message.
    for (const char* bad : {"Jazz!", "Caf\xC3\xA9", "a\tb", "a/b", "a.kit"}) {
        const Status s = CheckKitName(bad);
        EXPECT_FALSE(s) << bad;
        EXPECT_EQ(s.message(), std::string(msg::kKitName));
    }
}

}  // namespace
}  // namespace veldo
