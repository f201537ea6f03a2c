/*
 * Tests the demo module. WriteFactorySet fills a store folder with ten files that each editor's
 * loader can open: kits, key maps, patterns and songs. A DemoModule creates its store folder under
 * a home path and fills it only when the folder is empty. Its backend appears to MidiPort as one
 * device, through which a FileDumpSession lists the stored files the way the program does with a
 * real module.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "keymap/KeyMapping.h"
#include "keymap/NoteTable.h"
#include "kit/Kit.h"
#include "kit/KitFile.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "pattern/CPattern.h"
#include "pattern/PatternLoad.h"
#include "sim/DemoModule.h"
#include "sim/ModuleStore.h"
#include "song/SongFile.h"
#include "song/SongStep.h"

namespace veldo {
namespace {

// The ten files are three kits, two key maps, three patterns and two songs, each opened by the
// loader the program's editors use.
TEST(DemoModule, FactorySetIsReadableByTheEditors) {
    test::TempDir store;
    ASSERT_TRUE(WriteFactorySet(store.path()));
    EXPECT_EQ(ListStore(store.path()).size(), std::size_t{10});

    std::vector<std::string> kitNames;
    for (const char* file : {"Kit001.kit", "Kit002.kit", "Kit003.kit"}) {
        Kit kit;
        ASSERT_TRUE(LoadKit(store.file(file), kit).ok()) << file;
        EXPECT_EQ(kit.pads.size(), std::size_t{15});
        kitNames.push_back(kit.name);
    }
    EXPECT_EQ(kitNames, (std::vector<std::string>{"Acoustic", "Rock", "Electro"}));

    NoteTable table{};
    // The note table from the first map is passed to each pattern load below.
    ASSERT_TRUE(ReadNoteTable(store.file("Config001.map"), table));
    KeyMapping gm = DefaultKeyMapping();  // the editor reads a file into its 15 rows
    ASSERT_TRUE(LoadKeyMapping(store.file("Config002.map"), gm).ok());
    EXPECT_EQ(gm.name, std::string("GM"));
    EXPECT_EQ(gm.rows[12].outNote, std::optional<int>(36));

    std::vector<std::string> patternNames;
    for (const char* file : {"Ptn001.ptn", "Ptn002.ptn", "Ptn003.ptn"}) {
        CPattern pattern;
        PatternAttributes attributes;
        ASSERT_TRUE(LoadPatternIntoModel(store.file(file), table, pattern, attributes).ok())
            << file;
        // Every section of each factory pattern has length 4 and more than eight pad notes.
        for (int section = 0; section < CPattern::kSectionCount; ++section) {
            EXPECT_EQ(attributes.length[static_cast<std::size_t>(section)], 4);
            EXPECT_GT(pattern.Section(section).CountPadNotes(), 8);
        }
        patternNames.push_back(attributes.name);
    }
    EXPECT_EQ(patternNames, (std::vector<std::string>{"Rock", "Funk", "Shuffle"}));

    Song demo;
    ASSERT_TRUE(LoadSong(store.file("Song001.song"), demo).ok());
    EXPECT_EQ(demo.name(), std::string("Demo"));
    EXPECT_EQ(demo.size(), std::size_t{6});
    Song groove;
    ASSERT_TRUE(LoadSong(store.file("Song002.song"), groove).ok());
    EXPECT_EQ(KindOf(*groove.get(1)), StepKind::kAInsertFill);
}

// The store lives in a "DemoModule/" folder under the home path. The inner scope ends the first
// DemoModule before its files are removed, and a second construction over the remaining single kit
// adds nothing back.
TEST(DemoModule, AnEmptyStoreGetsTheFactorySetAndAFilledOneIsLeftAlone) {
    test::TempDir home;
    {
        // The first construction finds no store and writes the whole factory set.
        DemoModule demo(home.path());
        EXPECT_EQ(demo.StoreFolder(), home.path() + "DemoModule/");
        EXPECT_EQ(ListStore(demo.StoreFolder()).size(), std::size_t{10});
    }
    // The user's own set: one kit, the rest removed.
    for (const StoreFile& file : ListStore(home.path() + "DemoModule/"))
        if (file.localName != "Kit002.kit")
            std::filesystem::remove(home.path() + "DemoModule/" + file.localName);
    // With one file already present the folder counts as filled, so Kit002.kit stays the only
    // file.
    DemoModule again(home.path());
    ASSERT_EQ(ListStore(again.StoreFolder()).size(), std::size_t{1});
    EXPECT_EQ(ListStore(again.StoreFolder())[0].localName, "Kit002.kit");
}

// The module's backend shows one device named kDeviceName on both the input and output side.
// OpenInput returns 0 on success. GetFileNames gets all ten files over the link, starting with
// Kit001.kit, the same first entry that ListStore's kind then number order gives.
TEST(DemoModule, TheProgramReachesItsModuleOverTheCable) {
    test::TempDir home;
    DemoModule demo(home.path());
    MidiPort port(demo.Backend());
    port.EnumerateDevices();
    ASSERT_EQ(port.GetInputCount(), 1u);
    EXPECT_EQ(port.InputName(0), DemoModule::kDeviceName);
    EXPECT_EQ(port.OutputName(0), DemoModule::kDeviceName);

    test::ScriptedDialogs dialogs;
    FileDumpSession engine(port, dialogs);
    ASSERT_EQ(engine.OpenInput(0), 0);
    ASSERT_TRUE(engine.OpenOutput(0));
    std::vector<std::string> names, sizes;
    ASSERT_TRUE(engine.GetFileNames(names, sizes));
    EXPECT_EQ(names.size(), std::size_t{10});
    EXPECT_EQ(names.front(), "Kit001.kit");
    engine.CloseInput();
}

}  // namespace
}  // namespace veldo
