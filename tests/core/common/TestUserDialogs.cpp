// The save dialog as every editor uses it: the kind's extension added to a name typed without
// it, and a file that name would replace asked about first. The question before unsaved changes
// are dropped.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "common/UserDialogs.h"

namespace veldo {
namespace {

constexpr std::string_view kKitFilter = "Kit File(*.kit)|*.kit||";

struct ExtensionCase {
    std::string_view filter;
    std::optional<std::string> typed;
    std::optional<std::string> chosen;
};

TEST(SaveDialog, ANameTypedWithoutTheExtensionGetsIt) {
    test::TempDir dir;
    const std::string d = dir.path();
    const ExtensionCase cases[] = {
        {kKitFilter, d + "Kit051", d + "Kit051.kit"},
        {kKitFilter, d + "Kit051.kit", d + "Kit051.kit"},
        {kKitFilter, d + "Kit051.KIT", d + "Kit051.KIT"},
        {kKitFilter, d + "Kit051.txt", d + "Kit051.txt.kit"},
        {kKitFilter, std::nullopt, std::nullopt},  // cancelled
        {"MIDI File(*.mid)|*.mid||", d + "groove", d + "groove.mid"},
        {"MIDI File(*.mid *.midi)|*.mid;*.midi||", d + "groove", d + "groove.mid"},
        {"Anything", d + "groove", d + "groove"},  // no pattern: nothing to add
        {"WAV File(*.wav)|*.wav|FLAC File(*.flac)|*.flac||", d + "take", d + "take.wav"},
        {"WAV File(*.wav)|*.wav|FLAC File(*.flac)|*.flac||", d + "take.FLAC", d + "take.FLAC"},
        {"WAV File(*.wav)|*.wav|FLAC File(*.flac)|*.flac||", d + "take.wav", d + "take.wav"},
        {"MIDI File(*.mid *.midi)|*.mid;*.midi||", d + "groove.midi", d + "groove.midi"},
    };
    for (const auto& c : cases) {
        test::ScriptedDialogs dialogs;
        dialogs.AnswerFile(c.typed);
        EXPECT_EQ(ChooseSaveFileWithExtension(dialogs, c.filter), c.chosen)
            << c.typed.value_or("-");
        EXPECT_TRUE(dialogs.Questions().empty());
    }
}

TEST(SaveDialog, AFileTheAddedExtensionWouldReplaceIsAskedAbout) {
    test::TempDir dir;
    dir.write("Kit052.kit", std::string("kept"));
    for (const bool yes : {false, true}) {
        test::ScriptedDialogs dialogs;
        dialogs.AnswerFile(dir.file("Kit052"));
        dialogs.AnswerYesNo(yes);
        const auto chosen = ChooseSaveFileWithExtension(dialogs, kKitFilter);
        EXPECT_EQ(
            dialogs.Questions(),
            std::vector<std::string>{"Kit052.kit already exists.\nDo you want to replace it?"});
        EXPECT_EQ(chosen, yes ? std::optional<std::string>(dir.file("Kit052.kit")) : std::nullopt);
    }
}

// What the answer to "Save changes to NAME?" lets the action do, and when the editor's save
// runs; nothing is asked of a document without changes.
TEST(SaveChangesQuestion, TheAnswerDecidesWhetherTheActionGoesOn) {
    struct Case {
        bool modified;
        std::string_view name;
        SaveChoice answer;
        bool saveWrites;
        bool goesOn;
        int saves;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {false, "Kit051.kit", SaveChoice::Save, true, true, 0, {}},
        {true, "Kit051.kit", SaveChoice::Save, true, true, 1, {"Save changes to Kit051.kit?"}},
        {true, "Kit051.kit", SaveChoice::Save, false, false, 1, {"Save changes to Kit051.kit?"}},
        {true, "Kit051.kit", SaveChoice::Discard, true, true, 0, {"Save changes to Kit051.kit?"}},
        {true, "Kit051.kit", SaveChoice::Cancel, true, false, 0, {"Save changes to Kit051.kit?"}},
        {true, "", SaveChoice::Discard, true, true, 0, {"Save changes to Untitled?"}},
    };
    for (const Case& c : cases) {
        test::ScriptedDialogs dialogs;
        // Scripted only where the question comes: one that comes unasked-for fails the test.
        if (!c.asked.empty()) dialogs.AnswerSaveChanges(c.answer);
        int saves = 0;
        const bool goesOn = MayDropChanges(dialogs, c.modified, c.name, [&] {
            ++saves;
            return c.saveWrites;
        });
        EXPECT_EQ(goesOn, c.goesOn) << c.name << " " << static_cast<int>(c.answer);
        EXPECT_EQ(saves, c.saves) << c.name << " " << static_cast<int>(c.answer);
        EXPECT_EQ(dialogs.SaveQuestions(), c.asked);
    }
}

}  // namespace
}  // namespace veldo
