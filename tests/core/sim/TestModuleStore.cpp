/*
 * Tests the naming between wire names and store files, and ListStore. A wire name is a kind and
 * three digits counting from 000. Its store file takes the number one higher and the kind's
 * extension, and names fitting neither form are rejected both ways. ListStore keeps only real
 * module files, sorted by kind and then number, with their sizes.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "sim/ModuleStore.h"

namespace veldo {
namespace {

// The mapping goes both ways: Kit000 is Kit001.kit and back. Kit998 is the highest wire name,
// since Kit999.kit is the highest store name.
TEST(ModuleStore, WireNamesMapToStoreNamesOneHigherWithTheKindsExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"Kit000", "Kit001.kit"},       {"Ptn004", "Ptn005.ptn"}, {"Song010", "Song011.song"},
        {"Config000", "Config001.map"}, {"Kit998", "Kit999.kit"},
    };
    for (const auto& [wire, local] : cases) {
        EXPECT_EQ(StoreNameOfWire(wire), local) << wire;
        EXPECT_EQ(WireNameOfStore(local), wire) << local;
    }
}

TEST(ModuleStore, NamesOutsideTheFourKindsAreNotModuleFiles) {
    // These wire names have the wrong digit count, a lowercase kind, a sign, an unknown kind, a
    // path part or an extension, or they are the listing's "*" and "#".
    for (const char* wire : {"Kit999", "Kit00", "Kit0000", "kit000", "Kit-01", "Foo000", "*", "#",
                             "../Kit000", "Kit000.kit", ""})
        EXPECT_FALSE(StoreNameOfWire(wire)) << wire;
    // On the store side, number 000, an extension of another kind, an extra suffix, lowercase, two
    // digits or a free name are all refused.
    for (const char* local : {"Kit000.kit", "Kit001.ptn", "Kit001", "Kit001.kit.bak", "kit001.kit",
                              "Config001.config", "Song01.song", "MySong.song"})
        EXPECT_FALSE(WireNameOfStore(local)) << local;
}

// notes.txt, Kit000.kit and Ptn005.kit are not module files and are left out. The rest come
// ordered Kit, Ptn, Song, Config and then by number, so Kit001 comes before Kit010, each with its
// byte size.
TEST(ModuleStore, ListsModuleFilesInKindThenNumberOrderWithTheirSizes) {
    test::TempDir dir;
    dir.write("Config001.map", Bytes(5));
    dir.write("Ptn005.ptn", Bytes(2048));
    dir.write("Kit010.kit", Bytes(1));
    dir.write("Kit001.kit", Bytes(300));
    dir.write("Song002.song", Bytes(0));
    dir.write("notes.txt", Bytes(3));
    dir.write("Kit000.kit", Bytes(3));
    dir.write("Ptn005.kit", Bytes(3));
    const auto files = ListStore(dir.path());
    ASSERT_EQ(files.size(), 5u);
    const std::tuple<const char*, const char*, std::uint64_t> expected[] = {
        {"Kit001.kit", "Kit000", 300},     {"Kit010.kit", "Kit009", 1},
        {"Ptn005.ptn", "Ptn004", 2048},    {"Song002.song", "Song001", 0},
        {"Config001.map", "Config000", 5},
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].localName, std::get<0>(expected[i])) << i;
        EXPECT_EQ(files[i].wireName, std::get<1>(expected[i])) << i;
        EXPECT_EQ(files[i].size, std::get<2>(expected[i])) << i;
    }
}

// A folder that does not exist gives an empty list.
TEST(ModuleStore, AMissingFolderListsNothing) {
    test::TempDir dir;
    EXPECT_TRUE(ListStore(dir.file("absent/")).empty());
}

}  // namespace
}  // namespace veldo
