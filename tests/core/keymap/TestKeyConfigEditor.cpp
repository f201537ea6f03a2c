/*
 * Drives KeyConfigEditor through a fixture that owns a temporary folder, scripted dialogs that
 * also count file dialogs, and hooks that log every setting write and reload request to `heard` in
 * order. Each test acts through the editor's field, selection and file methods, then checks three
 * things: the rows shown, the messages the dialogs received and the hook calls. Map files come
 * either from SaveKeyMapping or from hand-built byte images, so loading is also tested on files
 * the editor did not write. The last test subscribes to change pushes and checks which bits each
 * action raises.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "common/Bytes.h"
#include "common/Messages.h"
#include "common/Pads.h"
#include "keymap/KeyConfigEditor.h"
#include "keymap/KeyMapping.h"

namespace veldo {
namespace {

using Strings = std::vector<std::string>;

// Turns string_view constants such as message texts and pad names into std::string, so they
// compare with Strings and can be joined with `+`.
std::string S(std::string_view text) { return std::string(text); }

// The scripted dialogs, also counting the file dialogs and keeping the filters they got.
class RecordingDialogs : public test::ScriptedDialogs {
public:
    std::optional<std::string> ChooseOpenFile(std::string_view filter,
                                              std::string_view initialName) override {
        // The filter is recorded before the scripted answer is taken, so it is kept even when the
        // answer is a cancel.
        filters.emplace_back(filter);
        ++fileDialogs;
        return ScriptedDialogs::ChooseOpenFile(filter, initialName);
    }
    std::optional<std::string> ChooseSaveFile(std::string_view filter,
                                              std::string_view initialName) override {
        filters.emplace_back(filter);
        ++fileDialogs;
        return ScriptedDialogs::ChooseSaveFile(filter, initialName);
    }

    std::vector<std::string> filters;
    // Tests compare this count before and after a call to prove that Save or Open stopped before
    // asking for a path, or asked exactly once.
    int fileDialogs = 0;
};

// A mapping file image naming only the given (pad index, note) entries, name "Live".
Bytes MapImage(const std::vector<std::pair<int, int>>& entries) {
    // Lays the file out by hand rather than through SaveKeyMapping: the mark, a header size of 16,
    // two zero bytes (the first is where saved files keep the checksum), a 16-bit pad count, four
    // zero bytes, the name padded to 8, a second mark, the byte count of the entries, then one
    // (pad, note) byte pair per entry.
    ByteWriter w;
    w.ascii("NMPH");
    w.u32le(16);
    w.u8(0);
    w.u8(0);
    w.u16le(static_cast<std::uint16_t>(entries.size()));
    w.u32le(0);
    w.padded("Live", 8);
    w.ascii("NMP ");
    // Two bytes per entry, so {{0, 60}, {3, 61}} writes 4 here and 4 entry bytes after it.
    w.u32le(static_cast<std::uint32_t>(2 * entries.size()));
    for (const auto& [pad, note] : entries) {
        w.u8(static_cast<std::uint8_t>(pad));
        w.u8(static_cast<std::uint8_t>(note));
    }
    return w.take();
}

// Every row's note moved to 60 + its pad index, name "Studio".
KeyMapping SampleMapping() {
    KeyMapping m = DefaultKeyMapping();
    m.name = "Studio";
    // Pad 0 gets 60 and pad 14 gets 74, so every row differs from the default and a loaded copy
    // can be told apart from the editor's starting table.
    for (std::size_t i = 0; i < m.rows.size(); ++i) m.rows[i].outNote = 60 + static_cast<int>(i);
    return m;
}

// Rows hold Out Note as display text, so one column becomes a comparable snapshot; tests use it to
// show that a refused load or a failed Default left the table as it was.
Strings OutNotes(const KeyConfigEditor& e) {
    Strings notes;
    for (const KeyConfigRow& row : e.Rows()) notes.push_back(row.outNote);
    return notes;
}

Strings Keys(const KeyConfigEditor& e) {
    Strings keys;
    for (const KeyConfigRow& row : e.Rows()) keys.push_back(row.key);
    return keys;
}

class KeyConfigEditorTest : public ::testing::Test {
protected:
    // EXPECTs the save, so a broken SaveKeyMapping fails here instead of showing up later as a
    // puzzling load failure.
    std::string WriteMap(const std::string& name, const KeyMapping& mapping) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(SaveKeyMapping(mapping, path));
        return path;
    }
    // The factory path lies under Upload/Map, so only tests that call this can place a factory
    // file there; the others exercise Default with that file missing.
    void MakeFactoryFolder() { std::filesystem::create_directories(dir.file("Upload/Map")); }
    std::string Setting(const std::string& path, SettingWrite write) {
        // Builds the same text as the settings hook below, so expected hook logs can be written
        // with it.
        return "setting " + path + (write == SettingWrite::AtOnce ? " now" : " at exit");
    }

    test::TempDir dir;
    RecordingDialogs dialogs;
    // What the application heard, in order.
    Strings heard;
    // The first hook gets the configure-file path and when its setting is written; the second asks
    // for the note table to be reloaded from a path. Both append to `heard`, so tests check their
    // order as well as their content.
    ConfigureFileHooks hooks{
        [this](const std::string& path, SettingWrite write) {
            heard.push_back(Setting(path, write));
        },
        [this](const std::string& path) { heard.push_back("reload " + path); }};
    // Passed to every editor as the file Default reads; nothing creates it unless a test does.
    const std::string factory = dir.file("Upload/Map/Config001.map");
    // Declared after dialogs, hooks and factory, so those members are already constructed when the
    // editor is given them.
    KeyConfigEditor editor{dialogs, factory, hooks};
};

TEST_F(KeyConfigEditorTest, StartsWithTheDefaultMapping) {
    ASSERT_EQ(editor.Rows().size(), kPadCount);
    for (std::size_t i = 0; i < kPadCount; ++i) {
        EXPECT_EQ(editor.Rows()[i].no, std::to_string(i + 1));
        EXPECT_EQ(editor.Rows()[i].pad, S(kPadNames[i]));
    }
    // The default Out Notes in pad order; these are the values that later tests expect untouched
    // rows to keep.
    EXPECT_EQ(OutNotes(editor), (Strings{"49", "48", "45", "43", "51", "27", "42", "46", "28", "57",
                                         "29", "30", "35", "44", "39"}));
    // The Key column shows the note name: 48 as "C3" and 27 as "D#1".
    EXPECT_EQ(editor.Rows()[1].key, "C3");
    EXPECT_EQ(editor.Rows()[5].key, "D#1");
    EXPECT_EQ(editor.CurrentFileLabel(), "");
    EXPECT_TRUE(editor.Selection().empty());
    EXPECT_TRUE(heard.empty());
}

TEST_F(KeyConfigEditorTest, WriteTestsTheTextThenFillsTheFirstSelectedRow) {
    struct Case {
        const char* text;
        std::string_view message;  // empty: written
        const char* outNote;
        const char* key;
    };
    // The text is tested before any row changes. Leading zeros pass and are stored as typed ("060"
    // with key C4). Empty text clears the cell and its key. Text that is out of range, not all
    // digits, or has a leading space leaves row 2 at its default 45 / A2 and raises one message.
    const std::vector<Case> cases = {
        {"60", {}, "60", "C4"},
        {"127", {}, "127", "G9"},
        {"0", {}, "0", "C-1"},
        {"060", {}, "060", "C4"},
        {"", {}, "", ""},
        {"128", msg::kMapNoteRange, "45", "A2"},
        {"-1", msg::kMapNoteRange, "45", "A2"},
        {"12a", msg::kMapNoteNumber, "45", "A2"},
        {" 60", msg::kMapNoteNumber, "45", "A2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh editor for each case, so a write from an earlier case cannot carry over into row
        // 2.
        KeyConfigEditor e{dialogs, factory, hooks};
        // Row 2 is listed first, so it is the row Write fills; row 6 is checked afterwards to show
        // that other selected rows stay at 42.
        e.SetSelection({2, 6});  // Pad 3 first
        e.SetMidiNoteText(c.text);
        // Cleared after setup, so only the messages raised by Write are compared.
        dialogs.Clear();
        EXPECT_EQ(e.Write(), c.message.empty());
        EXPECT_EQ(dialogs.Messages(), c.message.empty() ? Strings{} : Strings{S(c.message)});
        EXPECT_EQ(e.Rows()[2].outNote, c.outNote);
        EXPECT_EQ(e.Rows()[2].key, c.key);
        EXPECT_EQ(e.Rows()[6].outNote, "42");
    }
}

// With nothing selected, valid text returns false with no message, while invalid text still
// reports the range message; no row changes either way.
TEST_F(KeyConfigEditorTest, WriteWithoutASelectedRowOnlyTestsTheText) {
    const Strings before = OutNotes(editor);
    editor.SetMidiNoteText("60");
    EXPECT_FALSE(editor.Write());
    EXPECT_TRUE(dialogs.Messages().empty());
    editor.SetMidiNoteText("999");
    EXPECT_FALSE(editor.Write());
    EXPECT_EQ(dialogs.Messages(), Strings{S(msg::kMapNoteRange)});
    EXPECT_EQ(OutNotes(editor), before);
}

TEST_F(KeyConfigEditorTest, ANewlySelectedRowPutsItsOutNoteIntoTheMidiNoteField) {
    // Selecting row 2 copies its 45 into the field.
    editor.SetSelection({2});
    EXPECT_EQ(editor.MidiNoteText(), "45");

    // Only a row that becomes selected counts.
    editor.SetMidiNoteText("99");
    // Row 2 was already selected, so the 99 typed meanwhile survives.
    editor.SetSelection({2});
    EXPECT_EQ(editor.MidiNoteText(), "99");
    // Row 5 is newly selected in {5, 2}, so its 27 replaces the text even though row 2 stays
    // selected.
    editor.SetSelection({5, 2});
    EXPECT_EQ(editor.MidiNoteText(), "27");

    // A row with an empty Out Note keeps the field's text.
    editor.SetSelection({9});
    editor.SetMidiNoteText("");
    // Empties row 9's cell so that a later reselection of it can show that the field keeps its
    // text.
    ASSERT_TRUE(editor.Write());
    editor.SetMidiNoteText("77");
    editor.SetSelection({0});
    EXPECT_EQ(editor.MidiNoteText(), "49");
    editor.SetMidiNoteText("77");
    // Row 9 becomes selected but has no Out Note, so the typed 77 stays.
    editor.SetSelection({9});
    EXPECT_EQ(editor.MidiNoteText(), "77");
}

TEST_F(KeyConfigEditorTest, SaveRefusesAnEmptyOutNoteBeforeAnyDialog) {
    editor.SetSelection({4});
    editor.SetMidiNoteText("");
    ASSERT_TRUE(editor.Write());
    // The name would also be refused, yet only the every-pad message is expected: that check runs
    // first and stops the save.
    editor.SetConfigureNameText("My Kit!");  // the first failing test only
    // No file dialog is scripted: one that opened would fail the test by itself.
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(dialogs.Messages(), Strings{S(msg::kMapEveryPad)});
    EXPECT_EQ(dialogs.fileDialogs, 0);
    EXPECT_TRUE(heard.empty());
    // Nothing is written when the check fails.
    EXPECT_FALSE(std::filesystem::exists(dir.file("Config002.map")));
}

TEST_F(KeyConfigEditorTest, SaveTestsTheConfigureName) {
    struct Case {
        const char* name;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"My Kit", true}, {" It's_A&", true}, {"", true}, {"My Kit!", false}, {"a.b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("Config002.map");
        std::filesystem::remove(path);
        editor.SetConfigureNameText(c.name);
        // Only accepted names get a scripted path; a refused name must fail before any dialog
        // opens, which the count below confirms.
        if (c.accepted) dialogs.AnswerFile(path);
        dialogs.Clear();
        const int before = dialogs.fileDialogs;
        EXPECT_EQ(editor.Save(), c.accepted);
        EXPECT_EQ(dialogs.fileDialogs, before + (c.accepted ? 1 : 0));
        EXPECT_EQ(dialogs.Messages(), c.accepted ? Strings{} : Strings{S(msg::kMapName)});
        EXPECT_EQ(std::filesystem::exists(path), c.accepted);
    }
}

TEST_F(KeyConfigEditorTest, SaveWritesAFileThatReadsBackEqual) {
    editor.SetSelection({2});
    editor.SetMidiNoteText("060");
    ASSERT_TRUE(editor.Write());
    editor.SetSelection({14});
    editor.SetMidiNoteText("127");
    ASSERT_TRUE(editor.Write());
    // Typing keeps the first 8 characters, " Rock&Po", and saving trims the leading space, so the
    // file holds "Rock&Po".
    editor.SetConfigureNameText(" Rock&Pop");  // cut to 8 as typed, trimmed when saved

    const std::string path = dir.file("Config002.map");
    dialogs.AnswerFile(path);
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(dialogs.filters, Strings{S(kKeyMapFileFilter)});
    EXPECT_EQ(editor.CurrentFileLabel(), "Config002.map");
    EXPECT_EQ(editor.CurrentPath(), path);
    // The setting is written at once and then the reload is asked for, in that order.
    EXPECT_EQ(heard, (Strings{Setting(path, SettingWrite::AtOnce), "reload " + path}));

    KeyMapping read = DefaultKeyMapping();
    // Every cell is reset, so the comparison only passes if LoadKeyMapping filled each row from
    // the file.
    for (auto& row : read.rows) row.outNote.reset();
    ASSERT_TRUE(LoadKeyMapping(path, read));
    KeyMapping expected = DefaultKeyMapping();
    expected.name = "Rock&Po";
    expected.rows[2].outNote = 60;
    expected.rows[14].outNote = 127;
    EXPECT_EQ(read, expected);
    // The editor's own mapping matches the file, including the trimmed name.
    EXPECT_EQ(editor.Mapping(), expected);
}

TEST_F(KeyConfigEditorTest, AFailedSaveStillMovesTheLabelAndTheSetting) {
    // The folder does not exist, so the dialog returns a path that cannot be created.
    const std::string path = dir.file("missing/Config002.map");
    dialogs.AnswerFile(path);
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(dialogs.Messages(), Strings{S(msg::kMapCreateFailed)});
    EXPECT_EQ(editor.CurrentFileLabel(), "Config002.map");
    // No file, so no note table to reload.
    EXPECT_EQ(heard, Strings{Setting(path, SettingWrite::AtOnce)});
}

TEST_F(KeyConfigEditorTest, SaveCancelledChangesNothing) {
    // A cancelled dialog opens once, then leaves the label and the hooks untouched.
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(dialogs.fileDialogs, 1);
    EXPECT_EQ(editor.CurrentFileLabel(), "");
    EXPECT_TRUE(heard.empty());
}

TEST_F(KeyConfigEditorTest, OpenChangesOnlyTheRowsTheFileNames) {
    editor.SetSelection({7});
    // The file names only pads 0 and 3; every other row keeps its default, and row 1's key stays
    // C3.
    const std::string path = dir.write("Config005.map", MapImage({{0, 60}, {3, 61}}));
    dialogs.AnswerFile(path);
    ASSERT_TRUE(editor.Open());
    EXPECT_EQ(dialogs.filters, Strings{S(kKeyMapFileFilter)});
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(OutNotes(editor), (Strings{"60", "48", "45", "61", "51", "27", "42", "46", "28", "57",
                                         "29", "30", "35", "44", "39"}));
    EXPECT_EQ(Keys(editor)[0], "C4");
    EXPECT_EQ(Keys(editor)[3], "C#4");
    EXPECT_EQ(Keys(editor)[1], "C3");
    EXPECT_EQ(editor.ConfigureNameText(), "Live");
    EXPECT_EQ(editor.CurrentFileLabel(), "Config005.map");
    EXPECT_EQ(editor.CurrentPath(), path);
    // Row 0 alone is selected, and its Out Note reaches the Midi Note field.
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});
    EXPECT_EQ(editor.MidiNoteText(), "60");
    EXPECT_EQ(heard, (Strings{Setting(path, SettingWrite::AtOnce), "reload " + path}));
}

TEST_F(KeyConfigEditorTest, AFileWithoutTheMarkIsRefusedByOpenAndEdit) {
    // A file starting with another mark is refused by both Open and Edit with the file name
    // appended to the message; rows, selection and path stay as they were and no hook fires.
    const std::string path = dir.write("Kit001.map", std::string("KITH\x10\x00\x00\x00"));
    editor.SetSelection({3});
    const Strings before = OutNotes(editor);
    const Strings expected = {S(msg::kIncorrectFormatFile) + "Kit001.map"};

    dialogs.AnswerFile(path);
    EXPECT_FALSE(editor.Open());
    EXPECT_EQ(dialogs.Messages(), expected);
    dialogs.Clear();
    EXPECT_FALSE(editor.Edit(path));
    EXPECT_EQ(dialogs.Messages(), expected);

    EXPECT_EQ(OutNotes(editor), before);
    EXPECT_EQ(editor.Selection(), std::vector<int>{3});
    EXPECT_EQ(editor.CurrentPath(), "");
    EXPECT_TRUE(heard.empty());
}

TEST_F(KeyConfigEditorTest, OpenCancelledChangesNothing) {
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(editor.Open());
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_TRUE(heard.empty());
}

// Edit takes the path directly, so no file dialog is counted; row 14 holds 74, shown as "D5".
TEST_F(KeyConfigEditorTest, EditLoadsThePathThePageHandsOver) {
    const std::string path = WriteMap("Config009.map", SampleMapping());
    ASSERT_TRUE(editor.Edit(path));
    EXPECT_EQ(dialogs.fileDialogs, 0);
    EXPECT_EQ(editor.Mapping(), SampleMapping());
    EXPECT_EQ(editor.Rows()[14].key, "D5");
    EXPECT_EQ(editor.CurrentFileLabel(), "Config009.map");
    EXPECT_EQ(heard, (Strings{Setting(path, SettingWrite::AtOnce), "reload " + path}));
}

// With no factory file, Default returns false and keeps the row edits, but still points the
// setting at the factory path, written at exit instead of at once, with no reload and no message.
TEST_F(KeyConfigEditorTest, DefaultWithoutTheFactoryFileOnlyMovesTheSetting) {
    editor.SetSelection({1});
    editor.SetMidiNoteText("70");
    ASSERT_TRUE(editor.Write());
    const Strings before = OutNotes(editor);

    EXPECT_FALSE(editor.Default());
    EXPECT_EQ(editor.CurrentPath(), factory);
    EXPECT_EQ(heard, Strings{Setting(factory, SettingWrite::AtExit)});
    EXPECT_EQ(OutNotes(editor), before);
    EXPECT_EQ(editor.CurrentFileLabel(), "");
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(KeyConfigEditorTest, DefaultLoadsTheFactoryFile) {
    MakeFactoryFolder();
    WriteMap("Upload/Map/Config001.map", SampleMapping());
    EXPECT_TRUE(editor.Default());
    EXPECT_EQ(editor.Mapping(), SampleMapping());
    EXPECT_EQ(editor.CurrentFileLabel(), "Config001.map");
    EXPECT_EQ(heard, (Strings{Setting(factory, SettingWrite::AtOnce), "reload " + factory}));
}

// An empty factory file counts as success: the path and setting move and a reload is asked for,
// but the empty-file message is shown, no row changes and the label stays empty.
TEST_F(KeyConfigEditorTest, AnEmptyFactoryFileBecomesTheConfigureFileButChangesNoRow) {
    MakeFactoryFolder();
    dir.write("Upload/Map/Config001.map", Bytes{});
    const Strings before = OutNotes(editor);
    EXPECT_TRUE(editor.Default());
    EXPECT_EQ(dialogs.Messages(), Strings{S(msg::kMapEmptyFile)});
    EXPECT_EQ(OutNotes(editor), before);
    EXPECT_EQ(editor.CurrentFileLabel(), "");
    EXPECT_EQ(editor.CurrentPath(), factory);
    EXPECT_EQ(heard, (Strings{Setting(factory, SettingWrite::AtOnce), "reload " + factory}));
}

// A successful InitialLoad also selects row 0.
TEST_F(KeyConfigEditorTest, InitialLoadReadsTheConfigureFile) {
    const std::string path = WriteMap("Config003.map", SampleMapping());
    EXPECT_TRUE(editor.InitialLoad(path));
    EXPECT_EQ(editor.Mapping(), SampleMapping());
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});
    EXPECT_EQ(heard, (Strings{Setting(path, SettingWrite::AtOnce), "reload " + path}));
}

TEST_F(KeyConfigEditorTest, InitialLoadOfAnUnusableFileIsSilentAndKeepsTheTable) {
    struct Case {
        const char* what;
        std::string path;
        std::string_view why;
        bool exists;
    };
    // The "a folder" entry names Upload, which MakeFactoryFolder creates below before the loop
    // runs. The short image carries a count of 15 but stops after eleven bytes.
    const std::vector<Case> cases = {
        {"missing", dir.file("Gone.map"), msg::kIncorrectFormatFile, false},
        {"a folder", dir.path() + "Upload", msg::kIncorrectFormatFile, true},
        {"empty", dir.write("Empty.map", Bytes{}), msg::kMapEmptyFile, true},
        {"short", dir.write("Short.map", Bytes{'N', 'M', 'P', 'H', 16, 0, 0, 0, 0, 0, 15}),
         msg::kIncorrectFormatFile, true},
    };
    MakeFactoryFolder();
    const Strings before = OutNotes(editor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        const Status s = editor.InitialLoad(c.path);
        EXPECT_FALSE(s);
        // Only the start of the message is compared, since a format refusal has the file name
        // appended.
        EXPECT_EQ(s.message().substr(0, c.why.size()), S(c.why));
        EXPECT_TRUE(dialogs.Messages().empty());
        EXPECT_EQ(OutNotes(editor), before);
        EXPECT_EQ(editor.CurrentFileLabel(), "");
        // The path moves and the setting is written at once even on failure, but a reload is asked
        // for only when something exists at the path.
        EXPECT_EQ(editor.CurrentPath(), c.path);
        Strings expected = {Setting(c.path, SettingWrite::AtOnce)};
        if (c.exists) expected.push_back("reload " + c.path);
        EXPECT_EQ(heard, expected);
    }
}

TEST_F(KeyConfigEditorTest, FieldTextsAreCutToTheirInputLimits) {
    // The Midi Note field keeps at most 3 characters and the name field at most 8.
    editor.SetMidiNoteText("1270");
    EXPECT_EQ(editor.MidiNoteText(), "127");
    editor.SetConfigureNameText("ABCDEFGHIJ");
    EXPECT_EQ(editor.ConfigureNameText(), "ABCDEFGH");
}

// The views learn of every change from what the editor pushes, whoever made it: typing a field,
// a selection, Write, a load and a save each push what a view redraws; the same text again
// pushes nothing.
TEST_F(KeyConfigEditorTest, EveryEditAndLoadPushesWhatTheViewsRedraw) {
    const std::string map = WriteMap("Config002.map", SampleMapping());
    unsigned changed = 0;
    // Bits from every push during one action are ORed together, so several pushes count as their
    // union.
    const auto subscription = editor.Subscribe([&](ChangeSet changes) { changed |= changes.bits; });
    struct Case {
        const char* what;
        std::function<void()> action;
        unsigned pushed;  // at least these bits
    };
    // Cases run in order and build on each other: Write stores the "61" typed into the row that
    // was selected before it.
    const Case cases[] = {
        {"selection", [&] { editor.SetSelection({2}); },
         kKeyConfigChangeSelection | kKeyConfigChangeFields},
        {"midi note", [&] { editor.SetMidiNoteText("61"); }, kKeyConfigChangeFields},
        {"write", [&] { ASSERT_TRUE(editor.Write()); }, kKeyConfigChangeRows},
        {"name", [&] { editor.SetConfigureNameText("Stage"); }, kKeyConfigChangeFields},
        {"load", [&] { ASSERT_TRUE(editor.Edit(map)); }, kKeyConfigChangeAll},
        {"save",
         [&] {
             dialogs.AnswerFile(dir.file("Config003.map"));
             ASSERT_TRUE(editor.Save());
         },
         kKeyConfigChangeFile},
    };
    for (const Case& c : cases) {
        changed = 0;
        c.action();
        // Masked so that extra bits pass; each action must raise at least its listed bits.
        EXPECT_EQ(changed & c.pushed, c.pushed) << c.what;
    }
    changed = 0;
    // Setting the same text and the same selection again must push nothing.
    editor.SetMidiNoteText(editor.MidiNoteText());
    editor.SetSelection(editor.Selection());
    EXPECT_EQ(changed, 0u) << "no change, nothing pushed";
}

}  // namespace
}  // namespace veldo
