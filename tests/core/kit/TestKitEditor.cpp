/*
 * Tests for KitEditor, driven only through its public calls, with scripted dialogs answering file
 * choices and collecting the messages shown. Each test types texts with SetText, selects or clicks
 * rows, and calls Modify, SaveAs, Open, Edit or New. It then checks the kit, the pad rows, the
 * field texts, the lit buttons and the messages. Field texts are in shown form and Modify turns
 * them into stored form, so the tests check both sides. Field checks run in a fixed order with
 * only the first failure reported, and every real change pushes change bits to subscribers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "common/Pads.h"
#include "common/Text.h"
#include "kit/KitEditor.h"
#include "kit/KitFile.h"
#include "kit/KitPadValues.h"

namespace veldo {
namespace {

// The scripted dialogs, also counting the file dialogs and keeping the filters they got.
class RecordingDialogs : public test::ScriptedDialogs {
public:
    // Records the filter and counts the call before delegating, so the answer queued with
    // AnswerFile is still returned.
    std::optional<std::string> ChooseOpenFile(std::string_view filter,
                                              std::string_view initialName) override {
        filters.emplace_back(filter);
        ++openDialogs;
        return ScriptedDialogs::ChooseOpenFile(filter, initialName);
    }
    std::optional<std::string> ChooseSaveFile(std::string_view filter,
                                              std::string_view initialName) override {
        filters.emplace_back(filter);
        ++saveDialogs;
        return ScriptedDialogs::ChooseSaveFile(filter, initialName);
    }

    // Filters from every file dialog in call order; tests read the last one or the whole list.
    std::vector<std::string> filters;
    int openDialogs = 0;
    int saveDialogs = 0;
};

using Strings = std::vector<std::string>;

// Turns a string_view message into a std::string so it can sit in a Strings vector for comparison.
std::string S(std::string_view text) { return std::string(text); }

// The eight pad fields in the editor's order.
const std::vector<KitField> kPadFields = {KitField::VoiceId, KitField::Volume,   KitField::Pan,
                                          KitField::Reverb,  KitField::Pitch,    KitField::Decay,
                                          KitField::Repeat,  KitField::Exclusive};

// The eight pad field texts in kPadFields order, the order the expected vectors below use.
Strings PadFieldTexts(const KitEditor& e) {
    Strings texts;
    for (KitField f : kPadFields) texts.push_back(e.Text(f));
    return texts;
}

// A kit unlike the default one in every field.
Kit SampleKit() {
    // Starting from DefaultKit means the fields not set below, such as the path, keep their
    // defaults.
    Kit kit = DefaultKit();
    kit.name = "Funk";
    kit.volume = 17;
    for (std::size_t i = 0; i < kit.pads.size(); ++i) {
        const int n = static_cast<int>(i);
        // Values are given in shown form and StoredPad converts them. For n = 5 that is voice 105,
        // volume 5, pan -3, reverb 27, pitch 3, decay -5, repeat 2 and exclusive 0, which the
        // ShowPad test reads back.
        kit.pads[i] =
            StoredPad({100 + n, n, n % 17 - 8, 32 - n, 8 - n % 17, -(n % 6), n % 3, (n + 1) % 3});
    }
    return kit;
}

class KitEditorTest : public ::testing::Test {
protected:
    // Valid texts in every pad field, the first row selected.
    void FillValidPad() {
        // Clicking row 0 selects it and shows Pad 1, so the texts typed next belong to a pad
        // Modify can store into.
        editor.ClickRow(0);
        // Each text is inside its field's range, so a case that changes one field fails only on
        // that field.
        const Strings texts = {"500", "16", "-3", "20", "4", "-2", "1", "2"};
        for (std::size_t i = 0; i < kPadFields.size(); ++i) editor.SetText(kPadFields[i], texts[i]);
    }
    std::string WriteKit(const std::string& name, const Kit& kit) {
        const std::string path = dir.file(name);
        // EXPECT is used rather than ASSERT because a helper that returns a value cannot use
        // ASSERT; a failed write still fails the test.
        EXPECT_TRUE(SaveKit(kit, path));
        return path;
    }

    test::TempDir dir;
    // Declared before editor so it is constructed first, since the editor is built from it.
    RecordingDialogs dialogs;
    KitEditor editor{dialogs};
};

TEST_F(KitEditorTest, StartsWithTheDefaultKitAndPadOneShown) {
    ASSERT_EQ(editor.PadRows().size(), kPadCount);
    for (std::size_t i = 0; i < kPadCount; ++i) {
        EXPECT_EQ(editor.PadRows()[i].pad, S(kPadNames[i]));
        EXPECT_EQ(editor.PadRows()[i].instrument, "1");
    }
    EXPECT_EQ(PadFieldTexts(editor), (Strings{"1", "28", "-2", "8", "0", "0", "0", "0"}));
    EXPECT_EQ(editor.Text(KitField::KitVolume), "28");
    EXPECT_EQ(editor.Text(KitField::KitName), "");
    EXPECT_EQ(editor.Text(KitField::FileName), "");
    // No row is selected at the start, even though Pad 1's values fill the fields.
    EXPECT_TRUE(editor.Selection().empty());
    // A repeat text of "0" lights On; the button test below shows that "1" lights Off.
    EXPECT_EQ(editor.LitRepeat(), RepeatButton::On);
    EXPECT_EQ(editor.LitExclusive(), ExclusiveButton::Off);
    EXPECT_EQ(editor.CurrentKit(), DefaultKit());
}

TEST_F(KitEditorTest, ModifyRefusesEachBadFieldWithItsMessage) {
    struct Case {
        KitField field;
        const char* text;
        std::string_view message;
    };
    const std::vector<Case> cases = {
        {KitField::VoiceId, "", msg::kKitVoiceNull},
        {KitField::VoiceId, "  ", msg::kKitVoiceNull},
        {KitField::VoiceId, "1a", msg::kKitVoiceNumber},
        {KitField::VoiceId, "0", msg::kKitVoiceRange},
        {KitField::VoiceId, "1121", msg::kKitVoiceRange},
        {KitField::Volume, "", msg::kKitVolNull},
        {KitField::Volume, "v", msg::kKitVolNumber},
        {KitField::Volume, "33", msg::kKitVolumeRange},
        {KitField::Pan, "", msg::kKitPanNull},
        {KitField::Pan, "a", msg::kKitPanNumber},
        {KitField::Pan, "+5", msg::kKitPanNumber},
        {KitField::Pan, "-9", msg::kKitPanRange},
        {KitField::Pan, "9", msg::kKitPanRange},
        {KitField::Reverb, "", msg::kKitReverbNull},
        {KitField::Reverb, "r", msg::kKitReverbNumber},
        {KitField::Reverb, "33", msg::kKitReverbRange},
        {KitField::Pitch, "", msg::kKitPitchNull},
        {KitField::Pitch, "1.", msg::kKitPitchNumber},
        {KitField::Pitch, "-9", msg::kKitPitchRange},
        {KitField::Decay, "", msg::kKitDecayNull},
        {KitField::Decay, "d", msg::kKitDecayNumber},
        {KitField::Decay, "1", msg::kKitDecayRange},
        {KitField::Decay, "-6", msg::kKitDecayRange},
        {KitField::Repeat, "", msg::kKitRepeatNull},
        {KitField::Repeat, "x", msg::kKitRepeatNumber},
        {KitField::Repeat, "3", msg::kKitRepeatRange},
        {KitField::Exclusive, "", msg::kKitExclusiveNull},
        {KitField::Exclusive, "x", msg::kKitExclusiveNumber},
        {KitField::Exclusive, "-1", msg::kKitRepeatRange},
    };
    for (const Case& c : cases) {
        // The trace names the text and the expected message of the failing case.
        SCOPED_TRACE(std::string(c.text) + " -> " + S(c.message));
        // The pad is refilled each time so only this case's field is bad, and Clear then drops
        // messages from earlier calls.
        FillValidPad();
        editor.SetText(c.field, c.text);
        dialogs.Clear();
        // A refused Modify stores nothing: the kit and row 0's instrument cell keep their
        // defaults.
        EXPECT_FALSE(editor.Modify());
        EXPECT_EQ(dialogs.Messages(), Strings{S(c.message)});
        EXPECT_EQ(editor.CurrentKit(), DefaultKit());
        EXPECT_EQ(editor.PadRows()[0].instrument, "1");
    }
}

TEST_F(KitEditorTest, ModifyReportsOnlyTheFirstFailingTestInTheEditorsOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<KitField, const char*>> set;
        std::string_view message;
    };
    // The editor first checks every field for empty and non-number text in field order, then every
    // range in field order. Each case sets two bad fields and expects only the earlier check's
    // message.
    const std::vector<Case> cases = {
        {"empty pan after a letter in voice",
         {{KitField::Pan, ""}, {KitField::VoiceId, "x"}},
         msg::kKitVoiceNumber},
        {"empty voice before a letter in volume",
         {{KitField::VoiceId, ""}, {KitField::Volume, "x"}},
         msg::kKitVoiceNull},
        // Every field is tested for empty and number before any range.
        {"voice out of range, exclusive empty",
         {{KitField::VoiceId, "0"}, {KitField::Exclusive, ""}},
         msg::kKitExclusiveNull},
        {"repeat out of range, exclusive a letter",
         {{KitField::Repeat, "3"}, {KitField::Exclusive, "x"}},
         msg::kKitExclusiveNumber},
        {"two ranges: pan before decay",
         {{KitField::Decay, "-6"}, {KitField::Pan, "-9"}},
         msg::kKitPanRange},
        {"two ranges: volume before pitch",
         {{KitField::Pitch, "9"}, {KitField::Volume, "40"}},
         msg::kKitVolumeRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillValidPad();
        // The fields are set in an order unlike the check order, so the message depends on the
        // editor's order alone.
        for (const auto& [field, text] : c.set) editor.SetText(field, text);
        dialogs.Clear();
        EXPECT_FALSE(editor.Modify());
        EXPECT_EQ(dialogs.Messages(), Strings{S(c.message)});
    }
}

// Modify writes into the pad the fields show, not into the first selected row: a click on
// row 9 with rows 3 and 7 selected shows Pad 10 in the fields.
TEST_F(KitEditorTest, ModifyStoresTheStoredFormsIntoTheShownPad) {
    // SetSelection takes rows in any order, and the click adds row 9, giving the sorted selection
    // 3, 7, 9.
    editor.SetSelection({7, 3});
    editor.ClickRow(9);
    ASSERT_EQ(editor.Selection(), (std::vector<int>{3, 7, 9}));
    const std::string firstInstrument = editor.PadRows()[3].instrument;
    // Most texts sit at an end of their ranges, and " -5 " shows that surrounding spaces are
    // accepted.
    const Strings texts = {"1120", "32", "-8", "0", "8", " -5 ", "2", "1"};
    for (std::size_t i = 0; i < kPadFields.size(); ++i) editor.SetText(kPadFields[i], texts[i]);
    ASSERT_TRUE(editor.Modify());
    EXPECT_TRUE(dialogs.Messages().empty());

    Kit expected = DefaultKit();
    // In stored form voice 1120 becomes 1119, pan -8 becomes 0, pitch 8 becomes 16 and decay -5
    // becomes 0; volume, reverb, repeat and exclusive keep their values.
    expected.pads[9] = KitPad{1119, 32, 0, 0, 16, 0, 2, 1};
    EXPECT_EQ(editor.CurrentKit(), expected);
    EXPECT_EQ(editor.PadRows()[9].instrument, "1120");
    // Row 3 keeps its instrument, though it is first in the selection.
    EXPECT_EQ(editor.PadRows()[3].instrument, firstInstrument);
    EXPECT_EQ(editor.PadRows()[7].instrument, "1");
}

// The list's current row moved by the keyboard or a Ctrl- or Shift-click: the fields follow it
// and Modify writes there; the same row again keeps what was typed.
TEST_F(KitEditorTest, TheCurrentRowIsShownAndModified) {
    ASSERT_TRUE(editor.Edit(WriteKit("Kit062.kit", SampleKit())));
    editor.SetSelection({2, 5});
    // ShowCurrentRow changes the shown pad without touching the selection.
    editor.ShowCurrentRow(5);
    EXPECT_EQ(editor.ShownRow(), 5);
    EXPECT_EQ(editor.Selection(), (std::vector<int>{2, 5}));
    // Pad 6: voice 105.
    EXPECT_EQ(editor.Text(KitField::VoiceId), "105");
    editor.SetText(KitField::VoiceId, "7");
    // Showing the row already shown does not reload it from the kit, so the typed 7 survives.
    editor.ShowCurrentRow(5);
    EXPECT_EQ(editor.Text(KitField::VoiceId), "7");
    ASSERT_TRUE(editor.Modify());
    // Voice 7 is stored as 6.
    EXPECT_EQ(editor.CurrentKit().pads[5].voice, 6);
    EXPECT_EQ(editor.CurrentKit().pads[2], SampleKit().pads[2]);
    // A negative row is ignored and the shown row stays 5.
    editor.ShowCurrentRow(-1);
    EXPECT_EQ(editor.ShownRow(), 5);
}

TEST_F(KitEditorTest, TheInstrumentCellTakesTheVoiceIdTextAsEntered) {
    FillValidPad();
    editor.SetText(KitField::VoiceId, "0012");
    ASSERT_TRUE(editor.Modify());
    // The cell copies the text with its leading zeros, while the stored voice is the number 12
    // less one.
    EXPECT_EQ(editor.PadRows()[0].instrument, "0012");
    EXPECT_EQ(editor.CurrentKit().pads[0].voice, 11);
}

TEST_F(KitEditorTest, ModifyWithoutASelectedRowDoesNothing) {
    editor.SetText(KitField::Pan, "");
    // With no row selected, Modify returns false without testing the fields, so the empty pan
    // gives no message.
    EXPECT_FALSE(editor.Modify());
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(editor.CurrentKit(), DefaultKit());
}

TEST_F(KitEditorTest, TheButtonsSetTheHiddenTextsAndModifyStoresThem) {
    struct Case {
        RepeatButton repeat;
        ExclusiveButton exclusive;
        const char* repeatText;
        const char* exclusiveText;
        std::uint8_t storedRepeat;
        std::uint8_t storedExclusive;
    };
    // Repeat On writes "0" and Off writes "1"; Exclusive Off, Group1 and Group2 write "0", "1" and
    // "2"; Modify stores those numbers unchanged.
    const std::vector<Case> cases = {
        {RepeatButton::On, ExclusiveButton::Off, "0", "0", 0, 0},
        {RepeatButton::Off, ExclusiveButton::Group1, "1", "1", 1, 1},
        {RepeatButton::On, ExclusiveButton::Group2, "0", "2", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeatText + std::string("/") + c.exclusiveText);
        FillValidPad();
        editor.PressRepeat(c.repeat);
        editor.PressExclusive(c.exclusive);
        EXPECT_EQ(editor.Text(KitField::Repeat), c.repeatText);
        EXPECT_EQ(editor.Text(KitField::Exclusive), c.exclusiveText);
        EXPECT_EQ(editor.LitRepeat(), c.repeat);
        EXPECT_EQ(editor.LitExclusive(), c.exclusive);
        ASSERT_TRUE(editor.Modify());
        EXPECT_EQ(editor.CurrentKit().pads[0].repeat, c.storedRepeat);
        EXPECT_EQ(editor.CurrentKit().pads[0].exclusive, c.storedExclusive);
    }
}

TEST_F(KitEditorTest, TheLitButtonFollowsTheShownText) {
    struct Case {
        const char* text;
        RepeatButton repeat;
        ExclusiveButton exclusive;
    };
    // Repeat lights On only for "0". Exclusive lights Off for "0", Group1 for "1" and Group2 for
    // any other text, even a space or 7.
    const std::vector<Case> cases = {
        {"0", RepeatButton::On, ExclusiveButton::Off},
        {"1", RepeatButton::Off, ExclusiveButton::Group1},
        {"2", RepeatButton::Off, ExclusiveButton::Group2},
        {" ", RepeatButton::Off, ExclusiveButton::Group2},
        {"7", RepeatButton::Off, ExclusiveButton::Group2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        editor.SetText(KitField::Repeat, c.text);
        editor.SetText(KitField::Exclusive, c.text);
        EXPECT_EQ(editor.LitRepeat(), c.repeat);
        EXPECT_EQ(editor.LitExclusive(), c.exclusive);
    }
}

TEST_F(KitEditorTest, ShowPadShowsTheShownFormAndSelectsTheRow) {
    ASSERT_TRUE(editor.Edit(WriteKit("Kit060.kit", SampleKit())));
    editor.SetSelection({2});
    // The click keeps row 2 selected and adds row 5, which becomes the shown row.
    editor.ClickRow(5);
    // Pad 6: voice 105, volume 5, pan -3, reverb 27, pitch 3, decay -5, repeat 2, exclusive 0.
    EXPECT_EQ(PadFieldTexts(editor), (Strings{"105", "5", "-3", "27", "3", "-5", "2", "0"}));
    EXPECT_EQ(editor.Selection(), (std::vector<int>{2, 5}));
    EXPECT_EQ(editor.ShownRow(), 5);
    // Repeat text 2 is not "0", so Repeat lights Off.
    EXPECT_EQ(editor.LitRepeat(), RepeatButton::Off);
    EXPECT_EQ(editor.LitExclusive(), ExclusiveButton::Off);
}

TEST_F(KitEditorTest, ARowWithoutAPadShowsASingleSpaceInEveryPadField) {
    Kit shortKit = SampleKit();
    // Only three pads are saved, so the list keeps rows from 3 on with no pad behind them.
    shortKit.pads.resize(3);
    ASSERT_TRUE(editor.Edit(WriteKit("Kit061.kit", shortKit)));
    EXPECT_EQ(editor.PadRows()[2].instrument, "102");
    EXPECT_EQ(editor.PadRows()[3].instrument, "");

    editor.ClickRow(4);
    EXPECT_EQ(PadFieldTexts(editor), Strings(8, " "));
    // The lit buttons follow the space text: Repeat is not "0" and so lights Off, and Exclusive
    // falls to Group2.
    EXPECT_EQ(editor.LitRepeat(), RepeatButton::Off);
    EXPECT_EQ(editor.LitExclusive(), ExclusiveButton::Group2);

    // Such a row has no pad to store into: nothing is tested or stored.
    FillValidPad();
    editor.ClickRow(4);
    dialogs.Clear();
    EXPECT_FALSE(editor.Modify());
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(editor.CurrentKit().pads.size(), 3u);
}

TEST_F(KitEditorTest, TheArrowsMoveOneRowAndStopAtTheEnds) {
    // With nothing selected, ArrowUp starts from the shown Pad 1 and cannot go above row 0, so it
    // selects row 0.
    EXPECT_EQ(editor.ArrowUp(), 0);
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});
    EXPECT_EQ(editor.ArrowDown(), 1);
    // Reverb 6 is Pad 2's factory value, showing that the arrow reloads the fields.
    EXPECT_EQ(editor.Text(KitField::Reverb), "6");  // Pad 2's reverb

    // As a click on row 9 leaves it: selected and current.
    editor.SetSelection({9, 12});
    editor.ShowCurrentRow(9);
    EXPECT_EQ(editor.ArrowUp(), 8);
    // The arrow collapses the selection to the single new row.
    EXPECT_EQ(editor.Selection(), std::vector<int>{8});
    EXPECT_EQ(editor.ShownRow(), 8);

    editor.SetSelection({14});
    editor.ShowCurrentRow(14);
    // Row 14 is the last row, so ArrowDown stays there.
    EXPECT_EQ(editor.ArrowDown(), 14);
    EXPECT_EQ(editor.Selection(), std::vector<int>{14});
    EXPECT_EQ(editor.Text(KitField::Exclusive), "1");  // Pad 12 SPL
}

// The arrows step from the row the fields and the "Pad N" title show (the list's current row),
// not from the first selected row: after a Ctrl-click, and after Open (Pad 1 shown, the
// selection kept).
TEST_F(KitEditorTest, TheArrowsStepFromTheShownRowNotTheFirstSelected) {
    editor.SetSelection({2, 9});
    editor.ShowCurrentRow(9);  // Ctrl-click on row 9
    // The step is from shown row 9, not from row 2, the first selected.
    EXPECT_EQ(editor.ArrowDown(), 10);
    EXPECT_EQ(editor.Selection(), std::vector<int>{10});
    EXPECT_EQ(editor.ShownRow(), 10);

    editor.SetSelection({4, 6});
    editor.ShowCurrentRow(0);  // what Open shows
    // Rows 4 and 6 are selected but row 0 is shown, so ArrowDown goes to 1, not to 5 or 7.
    EXPECT_EQ(editor.ArrowDown(), 1);
    EXPECT_EQ(editor.ShownRow(), 1);
    editor.SetSelection({5, 7});
    editor.ShowCurrentRow(7);
    EXPECT_EQ(editor.ArrowUp(), 6);
    EXPECT_EQ(editor.Selection(), std::vector<int>{6});
}

TEST_F(KitEditorTest, SaveAsTestsTheNameThenTheKitVolume) {
    struct Case {
        const char* name;
        const char* volume;
        std::string_view message;  // empty: saved
    };
    // The name is tested before the volume, so "Jazz!" with an empty volume reports the name.
    // Names with letters, digits, '-', '&', an apostrophe, '_', spaces or nothing at all pass, and
    // a volume of " 9" passes too.
    const std::vector<Case> cases = {
        {"Jazz-1", "28", {}},
        {"Rock&Pop", "0", {}},
        {"", "32", {}},
        {" It's_a ", " 9", {}},
        {"Jazz!", "28", msg::kKitName},
        {"Jazz!", "", msg::kKitName},
        {"Jazz", "", msg::kKitVolumeNull},
        {"Jazz", "  ", msg::kKitVolumeNull},
        {"Jazz", "1a", msg::kKitVolumeNumber},
        {"Jazz", "33", msg::kKitKitVolumeRange},
        {"Jazz", "-1", msg::kKitKitVolumeRange},
    };
    // Counts successful saves so each success writes a new file, Kit060.kit, Kit061.kit and so on.
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.volume);
        editor.SetText(KitField::KitName, c.name);
        editor.SetText(KitField::KitVolume, c.volume);
        const std::string path = dir.file("Kit0" + std::to_string(60 + saved) + ".kit");
        // A file answer is queued only when the save should reach the dialog; a refused case opens
        // no save dialog, as saveDialogs checks.
        if (c.message.empty()) dialogs.AnswerFile(path);
        dialogs.Clear();
        const int dialogsBefore = dialogs.saveDialogs;
        const bool ok = editor.SaveAs();
        EXPECT_EQ(ok, c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.Messages().empty());
            Kit read;
            ASSERT_TRUE(LoadKit(path, read));
            // The saved name is trimmed and the volume is the number in the text, so " 9" saves 9.
            EXPECT_EQ(read.name, Trim(c.name));
            EXPECT_EQ(read.volume, NumberValue(c.volume));
            ++saved;
        } else {
            EXPECT_EQ(dialogs.Messages(), Strings{S(c.message)});
            EXPECT_EQ(dialogs.saveDialogs, dialogsBefore);
        }
    }
    // The save dialog is offered the kit file filter.
    EXPECT_EQ(dialogs.filters.back(), S(kKitFileFilter));
}

TEST_F(KitEditorTest, SaveAsWritesAKitThatReadsBackEqual) {
    ASSERT_TRUE(editor.Edit(WriteKit("Source.kit", SampleKit())));
    editor.SetSelection({14});
    editor.ClickRow(14);
    // Voice 1120 is stored as 1119, which the expected kit below applies to pad 14.
    editor.SetText(KitField::VoiceId, "1120");
    ASSERT_TRUE(editor.Modify());
    editor.SetText(KitField::KitName, "Rock&Pop");
    editor.SetText(KitField::KitVolume, "30");

    const std::string path = dir.file("Kit070.kit");
    dialogs.AnswerFile(path);
    ASSERT_TRUE(editor.SaveAs());
    // The FileName field holds only the file's name, while FilePath holds the full path.
    EXPECT_EQ(editor.Text(KitField::FileName), "Kit070.kit");
    EXPECT_EQ(editor.FilePath(), path);

    Kit read;
    ASSERT_TRUE(LoadKit(path, read));
    Kit expected = SampleKit();
    expected.name = "Rock&Pop";
    expected.volume = 30;
    expected.pads[14].voice = 1119;
    EXPECT_EQ(read.name, expected.name);
    EXPECT_EQ(read.volume, expected.volume);
    EXPECT_EQ(read.pads, expected.pads);
    // The editor keeps the kit it saved, so CurrentKit matches what was read back.
    EXPECT_EQ(editor.CurrentKit().pads, expected.pads);
}

TEST_F(KitEditorTest, SaveAsCancelledChangesNothing) {
    editor.SetText(KitField::KitName, "Jazz");
    editor.SetText(KitField::KitVolume, "3");
    // A nullopt answer is a cancelled dialog: SaveAs returns false and neither the kit nor the
    // file name changes.
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(editor.SaveAs());
    EXPECT_EQ(editor.CurrentKit(), DefaultKit());
    EXPECT_EQ(editor.Text(KitField::FileName), "");
}

TEST_F(KitEditorTest, AFailedWriteSaysSoAndChangesNothing) {
    editor.SetText(KitField::KitName, "Jazz");
    // The folder does not exist, so the write fails after the dialog has answered.
    const std::string path = dir.file("missing/Kit080.kit");
    dialogs.AnswerFile(path);
    EXPECT_FALSE(editor.SaveAs());
    // The message carries the full path, while the file name and path stay empty.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Cannot write the file: " + path});
    EXPECT_EQ(editor.Text(KitField::FileName), "");
    EXPECT_EQ(editor.CurrentKit(), DefaultKit());
    EXPECT_EQ(editor.FilePath(), "");
}

TEST_F(KitEditorTest, OpenLoadsTheChosenKitAndLeavesTheSelection) {
    editor.SetSelection({4});
    dialogs.AnswerFile(WriteKit("Kit060.kit", SampleKit()));
    ASSERT_TRUE(editor.Open());
    // Exactly one dialog was opened, with the kit file filter.
    EXPECT_EQ(dialogs.filters, Strings{S(kKitFileFilter)});
    EXPECT_EQ(editor.Text(KitField::FileName), "Kit060.kit");
    EXPECT_EQ(editor.Text(KitField::KitName), "Funk");
    EXPECT_EQ(editor.Text(KitField::KitVolume), "17");
    EXPECT_EQ(editor.PadRows()[0].instrument, "100");
    EXPECT_EQ(editor.PadRows()[14].instrument, "114");
    // Pad 1: voice 100, volume 0, pan -8, reverb 32, pitch 8, decay 0, repeat 0, exclusive 1.
    EXPECT_EQ(PadFieldTexts(editor), (Strings{"100", "0", "-8", "32", "8", "0", "0", "1"}));
    // Pad 1 has exclusive 1, which lights Group1.
    EXPECT_EQ(editor.LitExclusive(), ExclusiveButton::Group1);
    EXPECT_EQ(editor.Selection(), std::vector<int>{4});
    EXPECT_EQ(editor.CurrentKit().pads, SampleKit().pads);
}

TEST_F(KitEditorTest, OpenCancelledChangesNothing) {
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(editor.Open());
    EXPECT_EQ(dialogs.openDialogs, 1);
    EXPECT_EQ(editor.CurrentKit(), DefaultKit());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(KitEditorTest, AnIncorrectFileIsRefusedByOpenAndEdit) {
    // A valid kit image cut short by one byte, which the editor must refuse.
    Bytes shortKit = SerializeKit(SampleKit());
    shortKit.resize(shortKit.size() - 1);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A file with different leading bytes, the truncated kit and an empty file.
    const std::vector<Case> cases = {
        {"Song.kit", Bytes{'S', 'N', 'G', 'H', 16, 0, 0, 0}},
        {"Short.kit", shortKit},
        {"Empty.kit", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        // State is set before each attempt, so the checks after both refusals show it was kept.
        editor.ClickRow(3);
        editor.SetText(KitField::KitName, "Mine");
        const Strings fieldsBefore = PadFieldTexts(editor);
        // The message names only the file's name, not its folder.
        const Strings expected = {S(msg::kIncorrectFormatFile) + c.name};

        dialogs.Clear();
        dialogs.AnswerFile(path);
        EXPECT_FALSE(editor.Open());
        EXPECT_EQ(dialogs.Messages(), expected);

        dialogs.Clear();
        // Edit takes the path directly and refuses the file the same way, with the same message.
        EXPECT_FALSE(editor.Edit(path));
        EXPECT_EQ(dialogs.Messages(), expected);

        // Neither refusal changes the kit, the shown fields, the typed kit name or the selection.
        EXPECT_EQ(editor.CurrentKit(), DefaultKit());
        EXPECT_EQ(PadFieldTexts(editor), fieldsBefore);
        EXPECT_EQ(editor.Text(KitField::KitName), "Mine");
        EXPECT_EQ(editor.Selection(), std::vector<int>{3});
    }
}

TEST_F(KitEditorTest, EditLoadsThatPathAndSelectsRowZero) {
    editor.SetSelection({6, 9});
    const std::string path = WriteKit("Kit090.kit", SampleKit());
    // Edit opens no dialog, as openDialogs stays 0, and unlike Open it replaces the selection with
    // row 0 alone.
    ASSERT_TRUE(editor.Edit(path));
    EXPECT_EQ(editor.CurrentKit().path, path);
    EXPECT_EQ(editor.FilePath(), path);
    EXPECT_EQ(editor.Text(KitField::FileName), "Kit090.kit");
    EXPECT_EQ(editor.Text(KitField::KitName), "Funk");
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});
    EXPECT_EQ(editor.Text(KitField::VoiceId), "100");
    EXPECT_EQ(dialogs.openDialogs, 0);
}

TEST_F(KitEditorTest, NewReturnsToTheDefaultKit) {
    ASSERT_TRUE(editor.Edit(WriteKit("Kit090.kit", SampleKit())));
    editor.SetText(KitField::KitVolume, "5");
    // New restores the default kit, clears the name, path and selection, and shows Pad 1's
    // defaults again.
    editor.New();
    EXPECT_EQ(editor.CurrentKit(), DefaultKit());
    EXPECT_EQ(editor.Text(KitField::KitVolume), "28");
    EXPECT_EQ(editor.Text(KitField::KitName), "");
    EXPECT_EQ(editor.Text(KitField::FileName), "");
    EXPECT_EQ(editor.FilePath(), "");
    EXPECT_TRUE(editor.Selection().empty());
    EXPECT_EQ(PadFieldTexts(editor), (Strings{"1", "28", "-2", "8", "0", "0", "0", "0"}));
    for (const KitPadRow& row : editor.PadRows()) EXPECT_EQ(row.instrument, "1");
}

TEST_F(KitEditorTest, FieldTextsAreCutToTheirInputLimits) {
    // Each field keeps only its first characters up to its limit: 8 for the kit name, 4 for the
    // voice and 2 for pan, while decay takes at least 5.
    editor.SetText(KitField::KitName, "Jazz-1234");
    EXPECT_EQ(editor.Text(KitField::KitName), "Jazz-123");
    editor.SetText(KitField::VoiceId, "11200");
    EXPECT_EQ(editor.Text(KitField::VoiceId), "1120");
    editor.SetText(KitField::Pan, "-10");
    EXPECT_EQ(editor.Text(KitField::Pan), "-1");
    editor.SetText(KitField::Decay, "-0005");
    EXPECT_EQ(editor.Text(KitField::Decay), "-0005");
}

// The views learn of every change from what the editor pushes, whoever made it: typing a field,
// a click, the arrows, Modify, a load and New each push what a view redraws; the same text
// again pushes nothing.
TEST_F(KitEditorTest, EveryEditAndLoadPushesWhatTheViewsRedraw) {
    const std::string kit = WriteKit("Kit060.kit", SampleKit());
    unsigned heard = 0;
    // Bits from every push are ORed together, so a case passes when its expected bits appear among
    // them.
    const auto subscription = editor.Subscribe([&](ChangeSet changes) { heard |= changes.bits; });
    struct Case {
        const char* what;
        std::function<void()> action;
        unsigned pushed;  // at least these bits
    };
    const Case cases[] = {
        {"click", [&] { editor.ClickRow(3); },
         kKitChangeFields | kKitChangeShownPad | kKitChangeSelection},
        {"typing", [&] { editor.SetText(KitField::Volume, "9"); }, kKitChangeFields},
        {"modify", [&] { ASSERT_TRUE(editor.Modify()); }, kKitChangeRows},
        {"button", [&] { editor.PressRepeat(RepeatButton::On); }, kKitChangeFields},
        {"selection",
         [&] {
             editor.SetSelection({1, 2});
         },
         kKitChangeSelection},
        {"current row", [&] { editor.ShowCurrentRow(2); }, kKitChangeFields | kKitChangeShownPad},
        {"arrow", [&] { editor.ArrowDown(); },
         kKitChangeFields | kKitChangeShownPad | kKitChangeSelection},
        {"load", [&] { ASSERT_TRUE(editor.Edit(kit)); },
         kKitChangeFields | kKitChangeRows | kKitChangeShownPad | kKitChangeSelection},
        {"new", [&] { editor.New(); }, kKitChangeAll},
    };
    for (const Case& c : cases) {
        heard = 0;
        c.action();
        // Extra bits are allowed; only the listed ones must be present.
        EXPECT_EQ(heard & c.pushed, c.pushed) << c.what;
    }
    heard = 0;
    // Setting a field to its own text and the selection to itself must push nothing.
    editor.SetText(KitField::KitName, editor.Text(KitField::KitName));
    editor.SetSelection(editor.Selection());
    EXPECT_EQ(heard, 0u) << "no change, nothing pushed";
}

}  // namespace
}  // namespace veldo
