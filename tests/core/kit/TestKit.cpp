/*
 * Checks that DefaultKit gives a kit with volume 28, an empty name and path, and one pad per
 * trigger whose shown values match a fixed table. Each pad's expected KitPadValues combine values
 * common to every pad (1, 28 and zeros in the fifth to seventh places) with the pan, reverb and
 * exclusive from that pad's row. They are compared with ShownValues of the stored pad.
 */
#include <gtest/gtest.h>

#include <array>

#include "common/Pads.h"
#include "kit/Kit.h"
#include "kit/KitPadValues.h"

namespace veldo {
namespace {

TEST(DefaultKit, HoldsTheFactoryTableForEveryTrigger) {
    // One row per pad in trigger order; only these three values differ between pads.
    struct Row {
        int pan;
        int reverb;
        int exclusive;
    };
    // Shown form, trigger order.
    const std::array<Row, kPadCount> table = {{{-2, 8, 0},
                                               {0, 6, 0},
                                               {0, 8, 0},
                                               {0, 8, 0},
                                               {-1, 8, 0},
                                               {-1, 8, 0},
                                               {1, 8, 0},
                                               {2, 8, 1},
                                               {3, 8, 0},
                                               {3, 8, 0},
                                               {3, 8, 0},
                                               {3, 8, 0},
                                               {2, 8, 0},
                                               {2, 8, 1},
                                               {2, 8, 1}}};
    const Kit kit = DefaultKit();
    EXPECT_EQ(kit.volume, 28);
    EXPECT_EQ(kit.name, "");
    EXPECT_EQ(kit.path, "");
    ASSERT_EQ(kit.pads.size(), kPadCount);
    for (std::size_t i = 0; i < kPadCount; ++i) {
        // Failures name the pad through kPadNames, so a wrong row is easy to place.
        SCOPED_TRACE(kPadNames[i]);
        // The values are in shown form, as ShownValues returns them, not as they are stored in the
        // kit.
        const KitPadValues expected{1, 28, table[i].pan,      table[i].reverb, 0,
                                    0, 0,  table[i].exclusive};
        EXPECT_EQ(ShownValues(kit.pads[i]), expected);
    }
}

}  // namespace
}  // namespace veldo
