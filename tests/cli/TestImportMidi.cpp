// veldoctl import-midi, driven in-process: a new pattern from a groove, one section of an
// existing pattern (the rest written back byte for byte), the report of left-out notes, the
// refusals that write nothing, and the round trip through export-midi.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "Cli.h"
#include "SmfImage.h"
#include "TempDir.h"
#include "VeldoctlRun.h"
#include "common/Messages.h"
#include "keymap/NoteTable.h"
#include "pattern/CPtnFile.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternLoad.h"

namespace veldo::cli {
namespace {

using test::Smf;
using test::SmfTrack;

// This is one note as the tests compare it: pad index, tick and velocity. The defaulted == lets
// whole vectors be compared with EXPECT_EQ.
struct Note {
    int pad;
    std::uint32_t tick;
    int velocity;
    bool operator==(const Note&) const = default;
};

// The notes of one section of a pattern file, each on the pad the file names.
std::vector<Note> NotesOf(const std::string& path, int section) {
    // The pattern is loaded with the identity note table, so pads come back as the file stores
    // them, whatever map the import used.
    CPattern pattern;
    PatternAttributes attributes;
    EXPECT_TRUE(LoadPatternIntoModel(path, IdentityNoteTable(), pattern, attributes));
    std::vector<Note> notes;
    for (int pad = 0; pad < 15; ++pad)
        for (const auto& [beat, n] : pattern.Section(section).Track(pad)->Notes())
            notes.push_back({pad, n->Time(), n->Velocity()});
    // Sorting by tick, then pad, makes two files compare equal however their tracks are walked.
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.tick, a.pad) < std::tie(b.tick, b.pad);
    });
    return notes;
}

// SetUp makes a home folder and a default key map with new map, then reads that map into table.
// NoteOf uses the table, so each MIDI note the tests write is the one the map gives the wanted
// pad.
class ImportMidi : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.file("home"));
        ASSERT_EQ(Veldoctl({"new", "map", dir.file("keys.map")}).code, kExitOk);
        ASSERT_TRUE(ReadNoteTable(dir.file("keys.map"), table));
    }
    // Putting --home first makes settings such as Cnfg_Pro.ini come from the test's own home
    // folder.
    std::vector<std::string> Home(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", dir.file("home")});
        return args;
    }
    int NoteOf(int pad) const { return table[static_cast<std::size_t>(pad)]; }
    // A bar of 4/4 at 480 per beat: kick on 1 and 3, snare on 2 and 4, hats in eighths, at 96
    // beats per minute, and a crash the mapping may not hold on channel 10; a bass on channel 2.
    std::string Groove() {
        SmfTrack conductor;
        // 625000 microseconds per quarter note is 60000000 / 625000 = 96 beats per minute, the
        // tempo a new pattern must take.
        conductor.Tempo(0, 625000).End(0);
        SmfTrack drums;
        for (int eighth = 0; eighth < 8; ++eighth) {
            // At 480 ticks per beat, eighths are 240 ticks apart. Each kick or snare follows its
            // hat with delta 0, so it sounds on the same tick.
            const std::uint32_t delta = eighth == 0 ? 0 : 240;
            drums.Note(delta, 10, NoteOf(6), 60 + eighth);
            if (eighth % 4 == 0) drums.Note(0, 10, NoteOf(0), 110);
            if (eighth % 4 == 2) drums.Note(0, 10, NoteOf(1), 100);
        }
        drums.Note(0, 10, 127, 90).End(240);  // ends at 1920: four beats
        SmfTrack bass;
        // The bass note is ended 960 ticks later by a note-on with velocity 0.
        bass.Note(0, 2, 40, 100).Note(960, 2, 40, 0).End(0);
        return dir.write("groove.mid", Smf(1, 480, {conductor, drums, bass}));
    }

    test::TempDir dir;
    NoteTable table{};
};

// With no --section the groove goes into Main A. The two notes that have no place are reported on
// standard error, but the import still succeeds: the crash has no pad, and the bass is on a
// channel the import does not take by default.
TEST_F(ImportMidi, AGrooveBecomesANewPatternWithTheFilesTempo) {
    const Result r = Veldoctl(Home({"import-midi", Groove(), dir.file("Ptn051.ptn"), "--map",
                                    dir.file("keys.map"), "--name", "Groove"}));
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.err,
              "Left out, no pad plays it: note 127 (G9), 1 time(s)\n"
              "Left out, on channel 2: note 40 (E2), 1 time(s)\n");
    std::vector<Note> want;
    // Each eighth of 240 ticks at 480 per beat lands 96 pattern ticks apart, so eighth 4 goes to
    // tick 384. Within a tick, kick or snare comes before the hat, matching the sort by pad in
    // NotesOf.
    for (std::uint32_t eighth = 0; eighth < 8; ++eighth) {
        if (eighth % 4 == 0) want.push_back({0, eighth * 96, 110});
        if (eighth % 4 == 2) want.push_back({1, eighth * 96, 100});
        want.push_back({6, eighth * 96, static_cast<int>(60 + eighth)});
    }
    EXPECT_EQ(NotesOf(dir.file("Ptn051.ptn"), kMainA), want);

    CPtnFile file;
    file.SetTable(IdentityNoteTable());
    ASSERT_TRUE(file.Parse(test::ReadBytes(dir.file("Ptn051.ptn")), "Ptn051.ptn"));
    EXPECT_EQ(file.Tempo(), 96);
    // The name is padded with spaces to eight characters. With no kit given, the kit index is 0.
    // Main A and its partner A Fill both take the groove's four beats, while Main B keeps 1.
    EXPECT_EQ(file.Name(), "Groove  ");
    EXPECT_EQ(file.KitIndex(), 0);
    EXPECT_EQ(file.SectionLength(kMainA), 4);
    EXPECT_EQ(file.SectionLength(kAFill), 4);
    EXPECT_EQ(file.SectionLength(kMainB), 1);
    EXPECT_TRUE(file.Events(kAFill).empty());
}

// An existing pattern keeps its own tempo of 140. Only Main B is replaced, and its partner B Fill
// changes only its length.
TEST_F(ImportMidi, IntoAnExistingPatternOnlyTheSectionAndItsPartnersLengthChange) {
    // Main A, A Fill and the header as `build` writes them.
    dir.write("ptn.json",
              R"({"kind":"ptn","name":"Keep","tempo":140,"kit":7,"sections":[
                 {"label":"A","length":2,"notes":[{"pad":3,"tick":5,"velocity":33},{"pad":14,"tick":380,"velocity":127}]},
                 {"label":"A FILL","length":2,"notes":[{"pad":2,"tick":0,"velocity":1}]},
                 {"label":"B","length":3,"notes":[{"pad":4,"tick":0,"velocity":90}]},
                 {"label":"B FILL","length":3,"notes":[{"pad":5,"tick":500,"velocity":91}]}]})");
    ASSERT_EQ(Veldoctl({"build", dir.file("ptn.json"), dir.file("Ptn002.ptn")}).code, kExitOk);
    const Bytes before = test::ReadBytes(dir.file("Ptn002.ptn"));

    // Settings name the key mapping; --channel all takes the bass's note too (it has no pad).
    dir.write("home/Cnfg_Pro.ini", "[PathSetting]\nConfigureFile=" + dir.file("keys.map") + "\n");
    const Result r = Veldoctl(Home(
        {"import-midi", Groove(), dir.file("Ptn002.ptn"), "--section", "B", "--channel", "all"}));
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // With --channel all the bass is read too, so it is reported as having no pad rather than as
    // being on channel 2.
    EXPECT_EQ(r.err,
              "Left out, no pad plays it: note 40 (E2), 1 time(s)\n"
              "Left out, no pad plays it: note 127 (G9), 1 time(s)\n");
    const Bytes after = test::ReadBytes(dir.file("Ptn002.ptn"));
    // The header but its checksum, Main A and A Fill: byte for byte.
    const std::size_t sectionsAt = kPatternHeaderSize;
    // Main A and A Fill come straight after the header: 24 bytes for each chunk head and 8 for
    // each of their three events, so Main B starts 72 bytes after the header.
    const std::size_t mainBAt = sectionsAt + 2 * 24 + 3 * 8;  // two chunk heads, three events
    ASSERT_GT(after.size(), mainBAt);
    // The first nine bytes are skipped; everything else up to Main B must be unchanged.
    EXPECT_TRUE(std::equal(before.begin() + 9,
                           before.begin() + static_cast<std::ptrdiff_t>(mainBAt),
                           after.begin() + 9));
    // The twelve notes are eight hats, two kicks and two snares; the crash and the bass have no
    // pad.
    EXPECT_EQ(NotesOf(dir.file("Ptn002.ptn"), kMainB).size(), 12u);
    // B Fill keeps its note and takes the new length.
    EXPECT_EQ(NotesOf(dir.file("Ptn002.ptn"), kBFill), (std::vector<Note>{{5, 500, 91}}));
    CPtnFile file;
    ASSERT_TRUE(file.Parse(after, "Ptn002.ptn"));
    EXPECT_EQ(file.SectionLength(kMainB), 4);
    EXPECT_EQ(file.SectionLength(kBFill), 4);
    EXPECT_EQ(file.Tempo(), 140);
}

// Every case runs import-midi, and none may create new.ptn.
TEST_F(ImportMidi, RefusedImportsWriteNothing) {
    SmfTrack many;
    // This writes 301 kicks ten ticks apart, one more than the 300 the message names.
    for (int i = 0; i < 301; ++i) many.Note(i == 0 ? 0 : 10, 10, NoteOf(0), 100);
    many.End(0);
    const std::string tooMany = dir.write("many.mid", Smf(0, 96, {many}));
    SmfTrack bass;
    bass.Note(0, 2, 40, 100).End(96);
    const std::string noDrums = dir.write("bass.mid", Smf(0, 96, {bass}));
    // This header chunk claims six bytes but holds only two.
    const std::string broken = dir.write("broken.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0});
    const std::string format2 = dir.write("f2.mid", Smf(2, 96, {bass}));
    // It starts with PTSH but is far too short to read as a pattern.
    const std::string existing = dir.write("Ptn003.ptn", Bytes{'P', 'T', 'S', 'H', 1, 2, 3});
    const std::string notPattern = dir.write("notes.txt", std::string("hello"));

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const std::string map = dir.file("keys.map");
    const std::vector<Case> cases = {
        {{tooMany, dir.file("new.ptn"), "--map", map},
         kExitFailed,
         "The total number of notes must be less than 300 - Main A\n"},
        {{noDrums, dir.file("new.ptn"), "--map", map},
         kExitFailed,
         "Left out, on channel 2: note 40 (E2), 1 time(s)\nNo note of this MIDI file can be "
         "imported: bass.mid\n"},
        {{broken, dir.file("new.ptn")},
         kExitFailed,
         "This is an incorrect format file: broken.mid\n"},
        {{format2, dir.file("new.ptn")},
         kExitFailed,
         "This MIDI file holds independent sequences (format 2) and cannot be imported: f2.mid\n"},
        {{Groove(), dir.file("new.ptn"), "--map", map, "--name", "Bad/Name"},
         kExitFailed,
         std::string("Left out, no pad plays it: note 127 (G9), 1 time(s)\n"
                     "Left out, on channel 2: note 40 (E2), 1 time(s)\n") +
             std::string(msg::kPtnName) + "\n"},
        {{Groove(), existing, "--map", map},
         kExitFailed,
         "Left out, no pad plays it: note 127 (G9), 1 time(s)\n"
         "Left out, on channel 2: note 40 (E2), 1 time(s)\n"
         "This is an incorrect format file: Ptn003.ptn\n"},
        {{Groove(), notPattern, "--map", map},
         kExitFailed,
         "Left out, no pad plays it: note 127 (G9), 1 time(s)\n"
         "Left out, on channel 2: note 40 (E2), 1 time(s)\n"
         "This is an incorrect format file: notes.txt\n"},
        {{Groove(), existing, "--name", "X"},
         kExitUsage,
         std::string(msg::kImportExistingName) + existing + "\n"},
        {{Groove(), dir.file("new.ptn"), "--map", dir.file("missing.map")},
         kExitFailed,
         "This is an incorrect format file: missing.map\n"},
        {{Groove(), dir.file("new.ptn"), "--channel", "17"}, kExitUsage, ""},
        {{Groove(), dir.file("new.ptn"), "--section", "C"}, kExitUsage, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = {"import-midi"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Veldoctl(Home(args));
        EXPECT_EQ(r.code, c.code);
        // Usage cases with an empty expected text are refused by the option parser, whose wording
        // is not checked.
        if (c.code != kExitUsage || !c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.ptn")));
    }
    // Target files named in refused imports keep their bytes unchanged.
    EXPECT_EQ(test::ReadBytes(existing), (Bytes{'P', 'T', 'S', 'H', 1, 2, 3}));
    EXPECT_EQ(test::ReadBytes(notPattern), (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

// Main B is three beats long and holds notes on odd ticks such as 191, 383 and 450. Exporting at
// each tempo and importing back must give the same notes, the export's tempo and a length of three
// beats.
TEST_F(ImportMidi, ExportThenImportGivesBackThePatternsNotes) {
    dir.write("ptn.json",
              R"({"kind":"ptn","name":"Trip","tempo":100,"kit":1,"sections":[
                 {"label":"A","length":1,"notes":[]},
                 {"label":"A FILL","length":1,"notes":[]},
                 {"label":"B","length":3,"notes":[
                   {"pad":0,"tick":0,"velocity":127},{"pad":6,"tick":0,"velocity":60},{"pad":6,"tick":64,"velocity":61},
                   {"pad":6,"tick":128,"velocity":62},{"pad":1,"tick":192,"velocity":100},{"pad":14,"tick":191,"velocity":5},
                   {"pad":9,"tick":383,"velocity":1},{"pad":12,"tick":450,"velocity":77}]},
                 {"label":"B FILL","length":3,"notes":[]}]})");
    ASSERT_EQ(Veldoctl({"build", dir.file("ptn.json"), dir.file("Ptn004.ptn")}).code, kExitOk);
    for (const char* tempo : {"100", "137", "255"}) {
        SCOPED_TRACE(tempo);
        // back.ptn is removed first, so each import makes a new pattern and takes the MIDI file's
        // tempo.
        std::filesystem::remove(dir.file("back.ptn"));
        const Result e =
            Veldoctl(Home({"export-midi", dir.file("Ptn004.ptn"), dir.file("trip.mid"), "--section",
                           "B", "--map", dir.file("keys.map"), "--tempo", tempo}));
        ASSERT_EQ(e.code, kExitOk) << e.err;
        const Result i = Veldoctl(Home({"import-midi", dir.file("trip.mid"), dir.file("back.ptn"),
                                        "--section", "B", "--map", dir.file("keys.map")}));
        ASSERT_EQ(i.code, kExitOk) << i.err;
        // Every exported note maps back onto a pad, so nothing is reported.
        EXPECT_EQ(i.err, "");
        EXPECT_EQ(NotesOf(dir.file("back.ptn"), kMainB), NotesOf(dir.file("Ptn004.ptn"), kMainB));
        CPtnFile file;
        ASSERT_TRUE(file.Parse(test::ReadBytes(dir.file("back.ptn")), "back.ptn"));
        EXPECT_EQ(file.Tempo(), std::stoi(tempo));
        EXPECT_EQ(file.SectionLength(kMainB), 3);
    }
}

}  // namespace
}  // namespace veldo::cli
