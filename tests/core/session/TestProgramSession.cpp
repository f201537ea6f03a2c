/*
 * Tests the program session over a program folder: what it reads from the settings file at
 * start-up, which MIDI ports it follows or opens, how opening a port changes the stored values,
 * what it writes at exit, and how it reloads the note table. Each test builds a SessionRig, whose
 * temporary folder, fake MIDI backend and scripted dialogs outlive the sessions it starts. Start
 * discards any earlier session before building the next, so a test can write settings at exit and
 * start again to check what a later run reads. StartupNames runs the start-up port step, Follow
 * and then OpenStartupPorts, and reports either the follower's names or the ports the session
 * opened.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeMidiBackend.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "keymap/KeyMapping.h"
#include "session/ProgramSession.h"
#include "settings/FileKinds.h"

namespace veldo {
namespace {

// A program folder, the devices the MIDI system lists and the sessions started over them.
struct SessionRig {
    // The module's ports are listed second, so index 1 names the module and index 0 another
    // device; the port cases and the expected indexes below depend on this order.
    SessionRig() {
        midi.inputs = {"Other In", "VELDO In"};
        midi.outputs = {"Other Out", "VELDO Out"};
    }
    // The old session is destroyed before the new one is constructed, so two sessions never exist
    // at once over the same folder and backend; a reference from an earlier Start is no longer
    // valid afterwards.
    ProgramSession& Start(ProgramSessionOptions options = {}) {
        session.reset();
        session = std::make_unique<ProgramSession>(home.path(), midi, dialogs, options);
        return *session;
    }
    void WriteSettings(const std::string& text) { home.write("Cnfg_Pro.ini", text); }
    // Returns the settings file as text, so two writes can be compared byte for byte.
    std::string SettingsText() const {
        const Bytes bytes = test::ReadBytes(home.file("Cnfg_Pro.ini"));
        return {bytes.begin(), bytes.end()};
    }

    test::TempDir home;
    test::FakeMidiBackend midi;
    test::ScriptedDialogs dialogs;
    // Declared last, so it is destroyed before the folder, backend and dialogs it was built over.
    std::unique_ptr<ProgramSession> session;
};

// A key mapping whose pads 0 to 2 play `first`, `first` + 1 and `first` + 2.
std::string WriteMapping(const std::string& path, int first) {
    // Starts from the default mapping and changes only the out notes of rows 0 to 2; every other
    // row keeps its default.
    KeyMapping mapping = DefaultKeyMapping();
    mapping.name = "Test";
    for (int i = 0; i < 3; ++i) mapping.rows[static_cast<std::size_t>(i)].outNote = first + i;
    EXPECT_TRUE(SaveKeyMapping(mapping, path).ok());
    return path;
}

// What start-up takes up: the names the follower of the module follows (none: it looks for the
// module), or in the demo the ports it opened.
MidiPortNames StartupNames(ProgramSession& session) {
    // Follow must come before OpenStartupPorts. A null follower means the session opened ports
    // itself, as the demo does, so PortNames is reported instead.
    ModuleFollower* follower = session.Follow({});
    session.OpenStartupPorts();
    return follower ? follower->Status().names : session.PortNames();
}

// ---- Start-up over a program folder -------------------------------------------------------

TEST(ProgramSessionStartup, WithoutSettingsTakesTheDefaultsAndMakesTheFolders) {
    SessionRig rig;
    // Upload exists beforehand, so making the kind folders must also work when part of the path is
    // already there.
    std::filesystem::create_directory(rig.home.file("Upload"));
    ProgramSession& session = rig.Start();

    const Settings& s = session.Values();
    for (const FileKind& kind : kFileKinds) {
        // Each kind's folder is reached through a member pointer. Its default is the program
        // folder plus the kind's subfolder, for example home + "Upload/Kit/" for kits.
        EXPECT_EQ(s.*kind.folder, rig.home.path() + std::string(kind.defaultSubFolder));
        EXPECT_TRUE(std::filesystem::is_directory(s.*kind.folder)) << kind.extension;
    }
    EXPECT_EQ(s.backupFolder, rig.home.file("Backup/"));
    EXPECT_TRUE(std::filesystem::is_directory(s.backupFolder));
    // With no settings file there is no stored input, and openMidiIn stays -1.
    EXPECT_EQ(s.openMidiIn, -1);
    EXPECT_EQ(session.PortNames(), MidiPortNames{});
    EXPECT_EQ(session.Notes(), DefaultNoteTable());  // no mapping file yet
    EXPECT_EQ(session.Port().GetInputCount(), 2u);   // the devices are listed
    EXPECT_EQ(session.Profile().PathName(), rig.home.file("Cnfg_Pro.ini"));
    // Start-up only reads; the settings file appears only when something writes it at exit.
    EXPECT_FALSE(std::filesystem::exists(rig.home.file("Cnfg_Pro.ini")));  // nothing written
    EXPECT_TRUE(rig.dialogs.Messages().empty());
}

TEST(ProgramSessionStartup, ReadsTheStoredValuesNamesAndNoteTable) {
    SessionRig rig;
    const std::string kits = rig.home.file("MyKits/");
    std::filesystem::create_directory(kits);
    const std::string map = WriteMapping(rig.home.file("Mine.map"), 40);
    // Each index and its stored name agree with the rig's lists: input 1 is "VELDO In" and output
    // 0 is "Other Out".
    rig.WriteSettings(
        "[Customize]\nIsCoverOrg=1\nIsRemKitFiles=0\n"
        "[MidiDevice]\nMidiIn=1\nMidiOut=0\nMidiInName=VELDO In\n"
        "MidiOutName=Other Out\n"
        "[PathSetting]\nKitFolder=" +
        kits + "\nConfigureFile=" + map + "\n");
    ProgramSession& session = rig.Start();

    const Settings& s = session.Values();
    EXPECT_TRUE(s.isCoverOrg);
    EXPECT_FALSE(s.isRemKitFiles);
    EXPECT_EQ(s.midiIn, 1);
    EXPECT_EQ(s.midiOut, 0);
    EXPECT_EQ(s.kitFolder, kits);
    EXPECT_EQ(s.configureFile, map);
    EXPECT_EQ((session.PortNames()), (MidiPortNames{"VELDO In", "Other Out"}));
    // The mapping was written with first = 40, so pad 0 plays 40 and pad 2 plays 42.
    EXPECT_EQ(session.Notes()[0], 40);
    EXPECT_EQ(session.Notes()[2], 42);
}

TEST(ProgramSessionStartup, MalformedSettingsFallBackToWhatCanBeUsed) {
    SessionRig rig;
    // The file holds text outside any section, a header with no closing bracket, a key with no
    // value, a value with no key, and bytes that are not text. Only the well-formed [PathSetting]
    // and [Sound] lines remain usable.
    rig.WriteSettings(std::string("garbage without a section\n[MidiDevice\nMidiIn\n=3\n") +
                      "[PathSetting]\nKitFolder=/no/such/folder/\nConfigureFile=/no/such.map\n" +
                      std::string("\x01\xff\xfe\n", 4) + "[Sound]\nPlayThrough=Synth\n");
    ProgramSession& session = rig.Start();

    const Settings& s = session.Values();
    // A stored folder that does not exist is replaced by the default rather than kept.
    EXPECT_EQ(s.kitFolder, rig.home.path() + "Upload/Kit/");  // the stored one is gone
    EXPECT_TRUE(s.playThroughSynth);                          // what can be read is read
    EXPECT_EQ(s.openMidiIn, -1);                              // no key under a broken header
    // A mapping file that does not exist falls back to the default mapping path, and the note
    // table stays the default one.
    EXPECT_EQ(s.configureFile, rig.home.path() + "Upload/Map/Config001.map");
    EXPECT_EQ(session.Notes(), DefaultNoteTable());
    // The MidiIn key sits under a broken header and is not read, so no port was chosen and the
    // follower searches with empty names.
    EXPECT_EQ(StartupNames(session), MidiPortNames{});  // nothing chosen: looked for
    EXPECT_TRUE(rig.dialogs.Messages().empty());
}

// ---- The start-up port rule ---------------------------------------------------------------

struct PortRuleCase {
    const char* name;
    // Lines placed under a "[MidiDevice]" header before the session starts.
    std::string settings;  // section "MidiDevice"
    bool demo;
    // The names the follower follows, or the names of the ports the demo opened.
    MidiPortNames expected;  // followed, or opened in the demo
};

class StartupPortRule : public testing::TestWithParam<PortRuleCase> {};

TEST_P(StartupPortRule, FollowsTheChosenPortsOrLooksForTheModule) {
    const PortRuleCase& c = GetParam();
    SessionRig rig;
    rig.WriteSettings("[MidiDevice]\n" + c.settings);
    ProgramSessionOptions options;
    options.demo = c.demo;
    // The whole port rule runs through StartupNames.
    EXPECT_EQ(StartupNames(rig.Start(options)), c.expected);
}

// Each case's name becomes its test name, so the names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupPortRule,
    testing::Values(
        PortRuleCase{"StoredNamesWinOverTheIndexes",
                     "MidiIn=0\nMidiOut=0\nMidiInName=VELDO In\nMidiOutName=VELDO Out\n",
                     false,
                     {"VELDO In", "VELDO Out"}},
        PortRuleCase{"IndexesWithoutNamesAreTakenByTheNamesListedThere",
                     "MidiIn=1\nMidiOut=0\n",
                     false,
                     {"VELDO In", "Other Out"}},
        PortRuleCase{"KeysMissingLookForTheModule", "", false, {}},
        PortRuleCase{"AStoredNameNotListedIsAwaitedByItsName",
                     "MidiIn=0\nMidiOut=1\nMidiInName=Unplugged In\nMidiOutName=VELDO Out\n",
                     false,
                     {"Unplugged In", "VELDO Out"}},
        PortRuleCase{
            "AnIndexBeyondTheListNamesNothing", "MidiIn=5\nMidiOut=1\n", false, {"", "VELDO Out"}},
        PortRuleCase{"OneKeyMissingFollowsTheOtherSide", "MidiIn=1\n", false, {"VELDO In", ""}},
        PortRuleCase{"TheDemoOpensItsModuleWhateverIsStored",
                     "MidiIn=1\nMidiOut=1\nMidiInName=Unplugged In\n",
                     true,
                     {"Other In", "Other Out"}},
        PortRuleCase{
            "TheDemoOpensItsModuleWithNothingStored", "", true, {"Other In", "Other Out"}}),
    [](const testing::TestParamInfo<PortRuleCase>& c) { return c.param.name; });

// A listed stored name wins over the index: (0, "B") gives 1. A stored name that is not listed, an
// index outside the list, a negative index or an empty list all give kSearchForModule. An empty
// name takes the index when it is in range.
TEST(StoredPortIndex, IsTheRuleOfBothPrograms) {
    const std::vector<std::string> names = {"A", "B"};
    EXPECT_EQ(StoredPortIndex(names, 0, "B"), 1);
    EXPECT_EQ(StoredPortIndex(names, 1, "Gone"), kSearchForModule);
    EXPECT_EQ(StoredPortIndex(names, 1, ""), 1);
    EXPECT_EQ(StoredPortIndex(names, 2, ""), kSearchForModule);
    EXPECT_EQ(StoredPortIndex(names, -1, ""), kSearchForModule);
    EXPECT_EQ(StoredPortIndex({}, 0, ""), kSearchForModule);
}

// ---- Opening ports ------------------------------------------------------------------------

TEST(ProgramSessionPorts, OpeningRemembersTheIndexAndNameUsed) {
    SessionRig rig;
    ProgramSession& session = rig.Start();
    // Opening ports stores both the index and the listed name, so a later start can find the
    // device by name.
    EXPECT_TRUE(session.OpenInput(1));
    EXPECT_TRUE(session.OpenOutput(0));
    EXPECT_EQ(session.Values().midiIn, 1);
    EXPECT_EQ(session.Values().midiOut, 0);
    EXPECT_EQ(session.PortNames(), (MidiPortNames{"VELDO In", "Other Out"}));
    EXPECT_TRUE(session.Engine().IsInputOpen());
    EXPECT_TRUE(session.Port().IsOutputOpen());
}

TEST(ProgramSessionPorts, AnInputThatFailsStaysChosenAndIsToldOnce) {
    SessionRig rig;
    // The fake backend refuses every input, so opening fails.
    rig.midi.inputFails = true;
    ProgramSession& session = rig.Start();
    EXPECT_FALSE(session.OpenInput(1));
    // The failed input is still recorded as chosen, by index and by name, and the scripted dialogs
    // show a single message.
    EXPECT_EQ(session.Values().midiIn, 1);
    EXPECT_EQ(session.PortNames().in, "VELDO In");
    EXPECT_EQ(rig.dialogs.Messages().size(), 1u);
}

TEST(ProgramSessionPorts, TheModuleOutputFollowsItsNameAndNeverPlaysToAnother) {
    SessionRig rig;
    ProgramSession& session = rig.Start();
    ASSERT_TRUE(session.OpenOutput(1));
    // Unplugged and plugged back behind another device: found again by its name.
    rig.midi.outputs = {"Other Out", "New Out", "VELDO Out"};
    // The output is found again by its name. The stored index moves to 2 to match.
    session.EnsureModuleOutput();
    EXPECT_TRUE(session.Port().IsOutputOpen());
    EXPECT_EQ(rig.midi.lastOutput, 2);
    EXPECT_EQ(session.Values().midiOut, 2);
    // Gone: the output stays closed rather than play to the device in its place.
    rig.midi.outputs = {"Other Out", "New Out"};
    // With the name no longer listed, no other output is opened in its place.
    session.EnsureModuleOutput();
    EXPECT_FALSE(session.Port().IsOutputOpen());
}

// ---- The exit state -----------------------------------------------------------------------

TEST(ProgramSessionExit, WhatItWritesIsWhatTheNextStartReads) {
    SessionRig rig;
    const std::string map = WriteMapping(rig.home.file("Mine.map"), 50);
    ProgramSession& first = rig.Start();
    ASSERT_TRUE(first.OpenInput(1));
    ASSERT_TRUE(first.OpenOutput(1));
    // Values() is writable; these edits are what WriteSettingsAtExit stores.
    first.Values().isCoverOrg = true;
    first.Values().configureFile = map;
    first.Values().playThroughSynth = true;
    ExitState pages;
    const std::string kit = rig.home.write("Kit001.kit", std::string("k"));
    // Remembered local files are kept per page, indexed by the kit kind's page.
    pages.localFiles[static_cast<std::size_t>(FileKindOf(FileKindId::Kit).page)] = {kit};
    pages.backupDisplayIndex = 2;
    ASSERT_TRUE(first.WriteSettingsAtExit(pages));

    ProgramSession& next = rig.Start();
    EXPECT_EQ(next.Values().midiIn, 1);
    EXPECT_EQ(next.Values().midiOut, 1);
    EXPECT_TRUE(next.Values().isCoverOrg);
    EXPECT_TRUE(next.Values().playThroughSynth);
    EXPECT_EQ(next.Values().configureFile, map);
    // The mapping was written with first = 50, so pad 1 plays 51.
    EXPECT_EQ(next.Notes()[1], 51);
    EXPECT_EQ(next.PortNames(), (MidiPortNames{"VELDO In", "VELDO Out"}));
    EXPECT_EQ(StartupNames(next), (MidiPortNames{"VELDO In", "VELDO Out"}));
    // The kit file remembered at exit is read back under the kit key.
    EXPECT_EQ(ReadRememberedFiles(next.Profile(), keys::kKit), std::vector<std::string>{kit});
    // The display index is stored as the text "2".
    EXPECT_EQ(next.Profile().GetString(keys::kBackup, keys::kDisplayIndex, ""), "2");

    // Written again unchanged, the file stays byte for byte the same.
    const std::string text = rig.SettingsText();
    ASSERT_TRUE(next.WriteSettingsAtExit(pages));
    // Writing again with nothing changed must give the identical text, so the write adds, reorders
    // and drops nothing.
    EXPECT_EQ(rig.SettingsText(), text);
}

// What the follower finds is what the next start opens by name; when it finds nothing and
// nothing was chosen, the next start looks again instead of taking the first port.
TEST(ProgramSessionExit, TheModuleFoundIsKeptByNameAndNoneFoundLeavesThePortKeysMissing) {
    SessionRig rig;
    ProgramSession& found = rig.Start();
    // The module was found as a connected link with both names. Those names are written at exit
    // and resolve to index 1 on the next start.
    found.NoteModuleLink({ModuleLinkState::Connected, {"VELDO In", "VELDO Out"}});
    ASSERT_TRUE(found.WriteSettingsAtExit({}));
    ProgramSession& next = rig.Start();
    EXPECT_EQ(next.PortNames(), (MidiPortNames{"VELDO In", "VELDO Out"}));
    EXPECT_EQ(next.Values().midiIn, 1);
    EXPECT_EQ(next.Values().midiOut, 1);

    SessionRig none;
    ProgramSession& lonely = none.Start();
    lonely.NoteModuleLink({ModuleLinkState::Searching, {}});
    // Searching followed by NotFound leaves nothing to store, so both keys stay absent and
    // GetString returns the given default.
    lonely.NoteModuleLink({ModuleLinkState::NotFound, {}});
    ASSERT_TRUE(lonely.WriteSettingsAtExit({}));
    SettingsProfile stored(none.home.file("Cnfg_Pro.ini"));
    EXPECT_EQ(stored.GetString(keys::kMidiDevice, keys::kMidiIn, "missing"), "missing");
    EXPECT_EQ(stored.GetString(keys::kMidiDevice, keys::kMidiOut, "missing"), "missing");
    // With no keys, the next start searches again instead of taking port 0.
    EXPECT_EQ(StartupNames(none.Start()), MidiPortNames{});
}

TEST(ProgramSessionExit, TheDemoLeavesTheStoredPortsAlone) {
    SessionRig rig;
    // An input index and name, and an output index, are stored, but no output name.
    rig.WriteSettings("[MidiDevice]\nMidiIn=1\nMidiOut=0\nMidiInName=VELDO In\n");
    ProgramSessionOptions demo;
    demo.demo = true;
    ProgramSession& session = rig.Start(demo);
    ASSERT_TRUE(session.OpenInput(0));
    ASSERT_TRUE(session.OpenOutput(0));
    // The ports the demo opened show in PortNames for this run only.
    EXPECT_EQ(session.PortNames(), (MidiPortNames{"Other In", "Other Out"}));  // for this run
    ASSERT_TRUE(session.WriteSettingsAtExit({}));

    SettingsProfile stored(rig.home.file("Cnfg_Pro.ini"));
    // The stored keys come back exactly as they were written before the demo, and the absent
    // output name is still absent.
    EXPECT_EQ(stored.GetString(keys::kMidiDevice, keys::kMidiIn, ""), "1");
    EXPECT_EQ(stored.GetString(keys::kMidiDevice, keys::kMidiOut, ""), "0");
    EXPECT_EQ(stored.GetString(keys::kMidiDevice, keys::kMidiInName, ""), "VELDO In");
    EXPECT_EQ(stored.GetString(keys::kMidiDevice, keys::kMidiOutName, "none"), "none");
}

TEST(ProgramSessionExit, TheDemoLeavesMissingPortKeysMissing) {
    SessionRig rig;
    ProgramSessionOptions demo;
    demo.demo = true;
    ProgramSession& session = rig.Start(demo);
    ASSERT_TRUE(session.OpenInput(0));
    ASSERT_TRUE(session.OpenOutput(0));
    ASSERT_TRUE(session.WriteSettingsAtExit({}));

    // The next ordinary start still looks for the module.
    EXPECT_EQ(StartupNames(rig.Start()), MidiPortNames{});
    // The demo added no keys under MidiDevice, so the next ordinary start finds none.
    EXPECT_EQ(rig.session->Profile().GetKeyNames(keys::kMidiDevice), std::vector<std::string>{});
}

// ---- The note table -----------------------------------------------------------------------

TEST(ProgramSessionNotes, ReloadFollowsTheConfigureFileAndKeepsTheTableWhenItCannotBeRead) {
    SessionRig rig;
    ProgramSession& session = rig.Start();
    const std::string first = WriteMapping(rig.home.file("First.map"), 60);
    const std::string second = WriteMapping(rig.home.file("Second.map"), 70);

    // Changing configureFile has no effect until ReloadNoteTable reads it.
    session.Values().configureFile = first;
    EXPECT_EQ(session.ReloadNoteTable()[0], 60);
    // The file changed on disk: read again.
    WriteMapping(first, 61);
    EXPECT_EQ(session.ReloadNoteTable()[0], 61);
    session.Values().configureFile = second;
    EXPECT_EQ(session.ReloadNoteTable()[2], 72);
    // A file that is gone leaves the table as it was.
    std::filesystem::remove(second);
    // A mapping that cannot be read leaves the last table, still 72 at pad 2.
    EXPECT_EQ(session.ReloadNoteTable()[2], 72);
    // ReloadNoteTable returns the very table that Notes() returns, not a copy.
    EXPECT_EQ(&session.ReloadNoteTable(), &session.Notes());
}

}  // namespace
}  // namespace veldo
