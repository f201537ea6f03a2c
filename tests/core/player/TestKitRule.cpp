// The kit a pattern file holds is the one the editor shows, Save writes back and Play selects,
// also when the file holds a kit the module does not list (above 100).
#include <gtest/gtest.h>

#include "../pattern/PtnImage.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "common/Bytes.h"
#include "common/FileIo.h"
#include "pattern/PatternDocument.h"
#include "pattern/PatternFile.h"
#include "player/PatternSchedule.h"

namespace veldo {
namespace {

TEST(KitRule, AFilesKitIsShownSavedAndPlayedAsTheSameValue) {
    struct Case {
        std::uint16_t field;  // kit - 1 as the file holds it
        int shown;
        std::uint16_t saved;  // the field Save writes
        std::uint8_t program;
    };
    const Case cases[] = {
        {0, 1, 0, 0},         {41, 42, 41, 41},     {99, 100, 99, 99},
        {100, 101, 100, 100}, {119, 120, 119, 119}, {127, 128, 127, 127},
        {128, 128, 127, 127}, {999, 128, 127, 127}, {0xFFFF, 128, 127, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        test::TempDir dir;
        test::RawPattern raw;
        raw.kitIndex = c.field;
        test::ScriptedDialogs dialogs;
        PatternDocument editor(dialogs);
        ASSERT_TRUE(editor.Edit(dir.write("Ptn001.ptn", test::Build(raw)), NoteTable{}));
        EXPECT_EQ(editor.Kit(), c.shown);

        const std::string out = dir.file("Ptn002.ptn");
        ASSERT_TRUE(SavePattern(editor.Pattern(), editor.Attributes(), out).ok());
        const auto image = ReadWholeFile(out);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(ByteReader(*image).u16le(18), c.saved);

        PlaySettings settings;
        settings.channel = 10;
        settings.kit = editor.Kit();
        EXPECT_EQ(PatternOpenMessages(settings).at(1), ShortMessage(0xC9, c.program));
    }
}

}  // namespace
}  // namespace veldo
