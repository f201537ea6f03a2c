// The desktop app's drum synth: loaded when first prepared, following the Soundfont and Sound
// settings, and telling each problem once however often the user plays.
#include <gtest/gtest.h>

#include "SynthFixtures.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "player/Schedule.h"
#include "synth/SynthHost.h"

namespace veldo {
namespace {

const std::string kPackage(msg::kSoundfontPackage);

TEST(SynthHost, ASoundfontThatCannotBeReadIsToldOnceUntilAnotherIsChosen) {
    test::TempDir dir;
    const std::string missing = dir.file("missing.sf2");
    SynthHost host;
    host.UseSoundCard(false);
    const std::vector<std::string> told = {std::string(msg::kSoundfontUnreadable) + missing +
                                           kPackage};
    EXPECT_EQ(host.Prepare(missing, ""), told);
    EXPECT_EQ(host.Prepare(missing, ""), std::vector<std::string>{});
    EXPECT_EQ(host.Synth(), nullptr);
    host.SendShort(ShortMessage(0x99, 38, 100));  // nothing to play it: nothing happens

    EXPECT_EQ(host.Prepare(test::SmallSoundfont(), ""), std::vector<std::string>{});
    ASSERT_NE(host.Synth(), nullptr);
    host.SendShort(ShortMessage(0x99, 38, 100));
    EXPECT_GT(host.Synth()->ActiveVoices(), 0);

    // A later failure keeps the soundfont that plays, and is told again.
    EXPECT_EQ(host.Prepare(missing, ""), told);
    EXPECT_EQ(host.Synth()->Soundfont(), test::SmallSoundfont());
}

TEST(SynthHost, ASoundSystemThatDoesNotOpenIsToldOncePerChoice) {
    SynthHost host;
    const std::vector<std::string> told = {std::string(msg::kSoundSystemFailed) + "nowhere"};
    EXPECT_EQ(host.Prepare(test::SmallSoundfont(), "nowhere"), told);
    EXPECT_EQ(host.Prepare(test::SmallSoundfont(), "nowhere"), std::vector<std::string>{});
    EXPECT_EQ(host.Audio(), nullptr);
    // The synth still hears everything: only the sound card is missing.
    ASSERT_NE(host.Synth(), nullptr);
    host.SendShort(ShortMessage(0x99, 38, 100));
    EXPECT_GT(host.Synth()->ActiveVoices(), 0);
    const std::vector<std::string> elsewhere = {std::string(msg::kSoundSystemFailed) + "nothere"};
    EXPECT_EQ(host.Prepare(test::SmallSoundfont(), "nothere"), elsewhere);
}

}  // namespace
}  // namespace veldo
