/*
 * Table-driven tests of the name rules for file transfers. A local file's three-digit number is
 * one higher than the module's, so `LocalToModuleName` lowers it and `ModuleToLocalName` raises
 * it, adding an extension chosen by the kind prefix. `ReceiveFileName` names an incoming file from
 * its received name and type byte. `IsSafeModuleName` decides which names are acceptable. The
 * round-trip tests require each direction to undo the other.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "midi/FileDumpMessages.h"
#include "midi/FileDumpNames.h"

namespace veldo {
namespace {

// One input and its expected output; `from` is streamed into each failure so the failing row can
// be identified.
struct NameCase {
    const char* from;
    const char* to;
};

// Lowering stops at zero, so Kit000 stays Kit000. A name whose three characters are not all digits
// passes through unchanged, yet the table expects "kit-01" to end as kit000.
TEST(LocalToModuleName, LowersTheNumberByOneNotBelowZero) {
    const NameCase cases[] = {
        {"Kit001.kit", "Kit000.kit"},
        {"Kit000.kit", "Kit000.kit"},
        {"Ptn010.ptn", "Ptn009.ptn"},
        {"Song100.song", "Song099.song"},
        {"Config001.map", "Config000.map"},
        {"Kit001", "Kit000"},
        {"Kit999.a.b", "Kit998.a.b"},
        {"kit-01.kit", "kit000.kit"},
        // Not three digits: unchanged.
        {"MySong.song", "MySong.song"},
        {"Kit0a1.kit", "Kit0a1.kit"},
        {"01.kit", "01.kit"},
        {"*.*", "*.*"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalToModuleName(c.from), c.to) << c.from;
}

TEST(LocalToModuleName, RequestForKitOneAsksForKitZero) {
    // `WireName` is expected to drop the extension, leaving only the name the module sees. A kit
    // is sent with type `kTypeBin`.
    EXPECT_EQ(WireName(LocalToModuleName("Kit001.kit")), "Kit000");
    EXPECT_EQ(WireName(LocalToModuleName("Kit000.kit")), "Kit000");
    EXPECT_EQ(OutgoingFileType("Kit001.kit"), kTypeBin);
}

// Unlike `LocalToModuleName`, non-digit characters count as 0 here. For example, "MySong" keeps
// "MyS" and its last three characters become 000. A stem shorter than three characters, such as
// "Ab", is left alone.
TEST(LocalToModuleNameForSend, ReadsTheThreeCharactersAsANumber) {
    const NameCase cases[] = {
        {"MySong.song", "MyS000.song"}, {"Kit001.kit", "Kit000.kit"}, {"Kit000.kit", "Kit000.kit"},
        {"Ptn128.ptn", "Ptn127.ptn"},   {"Kit0a1.kit", "Kit000.kit"}, {"Kit1a1.kit", "Kit000.kit"},
        {"Kit-05.kit", "Kit000.kit"},   {"Ab.kit", "Ab.kit"},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalToModuleNameForSend(c.from), c.to) << c.from;
    EXPECT_EQ(WireName(LocalToModuleNameForSend("MySong.song")), "MyS000");
}

// The kind prefix is matched regardless of case (KIT, cOnFiG), and Config maps to .map. The number
// may grow a digit: Ptn999 becomes Ptn1000.
TEST(ModuleToLocalName, RaisesTheNumberAndAddsTheKindsExtension) {
    const NameCase cases[] = {
        {"Kit000", "Kit001.kit"},
        {"Ptn004", "Ptn005.ptn"},
        {"Song009", "Song010.song"},
        {"Config000", "Config001.map"},
        {"KIT010", "KIT011.kit"},
        {"cOnFiG099", "cOnFiG100.map"},
        {"Ptn999", "Ptn1000.ptn"},
        {"KitA", "KitA.kit"},
        {"Kit000.kit", "Kit001.kit"},
        {"Kit-01", "Kit000.kit"},
        // No known kind: the number still moves, the name keeps its own extension.
        {"Foo123", "Foo124"},
        {"Foo123.xyz", "Foo124.xyz"},
        {"Drum", "Drum"},
    };
    for (const auto& c : cases) EXPECT_EQ(ModuleToLocalName(c.from), c.to) << c.from;
}

TEST(ModuleToLocalName, ListingNamesComeBackToTheSameModuleName) {
    for (const char* kind : {"Kit", "Ptn", "Song", "Config"}) {
        for (int number = 0; number < 999; ++number) {
            char name[32];
            // `%.3d` zero-pads, so 7 gives "Kit007". The loop stops before 999, whose raised form
            // Ptn1000 has four digits.
            std::snprintf(name, sizeof name, "%s%.3d", kind, number);
            EXPECT_EQ(WireName(LocalToModuleName(ModuleToLocalName(name))), name);
        }
    }
}

TEST(ReceiveFileName, ExtensionByPrefixElseByTypeThenNumberRaised) {
    struct Case {
        const char* received;
        std::uint8_t type;
        const char* file;
    } cases[] = {
        {"Kit000", 4, "Kit001.kit"},
        {"Ptn004", 4, "Ptn005.ptn"},
        {"Song000", 4, "Song001.song"},
        {"Config000", 4, "Config001.map"},
        {"SONG001", 0, "SONG002.song"},
        {"Kit000.kit", 4, "Kit001.kit"},
        {"Kit000.bin", 4, "Kit001.kit"},
        {"Data007", 4, "Data008.bin"},
        {"Tune", 0, "Tune.mid"},
        {"Notes001", 3, "Notes002.txt"},
        {"Seq010", 2, "Seq011.eqs"},
        {"Ext000", 1, "Ext001.mex"},
        {"Mac000", 5, "Mac001.mac"},
        {"X12", 9, "X12"},
        {"Kit-01", 4, "Kit000.kit"},
        {"Thing.dat", 4, "Thing.bin"},
        {"a/Kit000", 4, "Kit001.kit"},
        {"a\\b\\Ptn001", 4, "Ptn002.ptn"},
        {".kit", 4, ""},
        {"", 4, ""},
        {"dir/", 4, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReceiveFileName(c.received, c.type), c.file) << c.received;
}

// Requesting a local file and receiving the answer with type 4 must land on the very file that was
// requested.
TEST(ReceiveFileName, RequestedFileArrivesUnderItsLocalName) {
    for (const char* local : {"Kit001.kit", "Ptn005.ptn", "Song010.song", "Config001.map"}) {
        const std::string wire = WireName(LocalToModuleName(local));
        EXPECT_EQ(ReceiveFileName(wire, 4), local) << wire;
    }
}

// The length limit is 1 to 64 bytes. Control bytes, DEL, bytes above 0x7F such as UTF-8, and an
// embedded NUL are refused. The five-argument constructor keeps the NUL inside the string.
TEST(IsSafeModuleName, PrintableNoSeparatorsNoDotDotUpToSixtyFour) {
    const std::string longest(64, 'a');
    for (const std::string& name :
         {std::string("Kit000"), std::string("A"), longest, std::string("a.b"),
          std::string("My Song"), std::string("#"), std::string("*")})
        EXPECT_TRUE(IsSafeModuleName(name)) << name;
    for (const std::string& name :
         {std::string(), longest + "a", std::string("a/b"), std::string("a\\b"), std::string(".."),
          std::string("a..b"), std::string("Kit\x01"), std::string("caf\xc3\xa9"),
          std::string("tab\t"), std::string("del\x7f"), std::string("nul\0x", 5)})
        EXPECT_FALSE(IsSafeModuleName(name)) << name;
}

}  // namespace
}  // namespace veldo
