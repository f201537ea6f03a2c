// veldoctl show, build and new, driven in-process through the same entry point as the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Cli.h"
#include "JsonFields.h"
#include "TempDir.h"
#include "VeldoctlRun.h"
#include "common/FileIo.h"
#include "common/Messages.h"

namespace veldo::cli {
namespace {

// Each test gets a fresh TempDir. Path only names a file inside it without creating it, while
// WriteJson writes the text and returns that path, so its result can go straight to Veldoctl as an
// input argument.
class FileCommands : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.file(name); }
    std::string WriteJson(const std::string& name, const std::string& json) const {
        return dir.write(name, json);
    }
    test::TempDir dir;
};

// This is the round trip from the binary side. new writes the default kit, show --json turns it
// into a form, and build must turn that form back into a file identical to the one new wrote.
TEST_F(FileCommands, NewKitShowsTheDefaultKitAndBuildsBackTheSame474Bytes) {
    ASSERT_EQ(Veldoctl({"new", "kit", Path("k.kit")}).code, kExitOk);
    const Result shown = Veldoctl({"--json", "show", Path("k.kit")});
    ASSERT_EQ(shown.code, kExitOk) << shown.err;
    // These are spot checks of the default form: kit volume 28, fifteen pads, a pan of -2 on the
    // first pad and exclusive group 1 on pad 7.
    const auto form = Json::parse(shown.out);
    EXPECT_EQ(form["kind"], "kit");
    EXPECT_EQ(form["volume"], 28);
    ASSERT_EQ(form["pads"].size(), 15u);
    EXPECT_EQ(form["pads"][0]["pan"], -2);
    EXPECT_EQ(form["pads"][7]["exclusive"], 1);
    // The documented key order of the form.
    EXPECT_EQ(shown.out.find("\"kind\""), shown.out.find('"'));

    // The shown text is written unchanged as k.json, so every field show prints has to be one that
    // build accepts.
    ASSERT_EQ(Veldoctl({"build", WriteJson("k.json", shown.out), Path("k2.kit")}).code, kExitOk);
    const Bytes built = test::ReadBytes(Path("k2.kit"));
    EXPECT_EQ(built.size(), 474u);
    // Only byte equality with the file new wrote, not the size alone, shows that build reproduces
    // every stored field.
    EXPECT_EQ(built, test::ReadBytes(Path("k.kit")));
}

// show --json, then build, gives back the very bytes for every kind.
TEST_F(FileCommands, ShowThenBuildRoundTripsEveryKind) {
    // There is one hand-written form for each kind. Each entry's name is the output file for the
    // first build and, with .json added, the file the form is written to.
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"x.kit",
         R"({"kind":"kit","name":"Jazz-1","volume":30,"pads":[)"
         R"({"voice":1120,"volume":32,"pan":-8,"reverb":0,"pitch":8,"decay":-5,"repeat":1,"exclusive":2},)"
         R"({"voice":1,"volume":0,"pan":8,"reverb":32,"pitch":-8,"decay":0,"repeat":0,"exclusive":0}]})"},
        {"x.map",
         R"({"kind":"map","name":"My Map","notes":[49,48,45,43,51,27,42,46,28,57,29,30,35,44,127]})"},
        {"x.ptn",
         R"({"kind":"ptn","name":"Beat","tempo":120,"kit":7,"sections":[)"
         R"({"label":"A","length":2,"notes":[{"pad":3,"tick":0,"velocity":100},{"pad":1,"tick":0,"velocity":90},{"pad":14,"tick":383,"velocity":1}]},)"
         R"({"label":"A FILL","length":2,"notes":[]},{"label":"B","length":1,"notes":[{"pad":0,"tick":191,"velocity":127}]},)"
         R"({"label":"B FILL","length":1,"notes":[]}]})"},
        {"x.song",
         R"({"kind":"song","name":"Show","steps":[{"pattern":5,"kind":"Main A"},{"pattern":1,"kind":"B / Fill","fill":"002:096"},)"
         R"({"pattern":3,"kind":"B Fill"},{"pattern":100,"kind":"A / Fill","fill":"128:191"}]})"},
    };
    // Each form goes through build, show and build again. The structured binding gives the output
    // name and the form text.
    for (const auto& [name, json] : forms) {
        SCOPED_TRACE(name);
        const Result built = Veldoctl({"build", WriteJson(name + ".json", json), Path(name)});
        ASSERT_EQ(built.code, kExitOk) << built.err;
        const Result shown = Veldoctl({"--json", "show", Path(name)});
        ASSERT_EQ(shown.code, kExitOk) << shown.err;
        ASSERT_EQ(
            Veldoctl({"build", WriteJson(name + ".2.json", shown.out), Path(name + ".2")}).code,
            kExitOk);
        // The two built files are compared, not the hand-written form and the shown one. show may
        // therefore print its own key order or spelling, as long as build turns it into the same
        // bytes.
        EXPECT_EQ(test::ReadBytes(Path(name)), test::ReadBytes(Path(name + ".2")));
        // Only the kind is compared with the hand-written form; the byte comparison above covers
        // the rest.
        EXPECT_EQ(Json::parse(shown.out)["kind"], Json::parse(json)["kind"]);
    }
}

// The form lists pad 3 before pad 1 at the same tick. The order show prints can therefore only
// come from the stored file, not from the input text.
TEST_F(FileCommands, ShowListsPatternNotesAsStoredPadIndexesInFileOrder) {
    const std::string json =
        R"({"kind":"ptn","name":"P","tempo":100,"kit":1,"sections":[)"
        R"({"label":"A","length":2,"notes":[{"pad":3,"tick":0,"velocity":100},{"pad":1,"tick":0,"velocity":90},{"pad":0,"tick":384,"velocity":5}]},)"
        R"({"label":"A FILL","length":2,"notes":[]},{"label":"B","length":1,"notes":[]},{"label":"B FILL","length":1,"notes":[]}]})";
    ASSERT_EQ(Veldoctl({"build", WriteJson("p.json", json), Path("p.ptn")}).code, kExitOk);
    const auto form = Json::parse(Veldoctl({"--json", "show", Path("p.ptn")}).out);
    const Json& notes = form["sections"][0]["notes"];
    // Written tick by tick, pad 1 before pad 3; the note at tick 384 lies beyond 2 beats.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]["pad"], 1);
    // Velocity 90 belongs to pad 1 in the form, so this checks that each note keeps its own
    // velocity when the order changes.
    EXPECT_EQ(notes[0]["velocity"], 90);
    EXPECT_EQ(notes[1]["pad"], 3);
}

// Without --json, show prints text, and only fragments of it are checked, not the whole layout. In
// the default map pad 6 plays note 27, which is printed as D#1 in the aligned columns.
TEST_F(FileCommands, ShowPrintsReadableText) {
    ASSERT_EQ(Veldoctl({"new", "map", Path("m.map")}).code, kExitOk);
    const Result shown = Veldoctl({"show", Path("m.map")});
    ASSERT_EQ(shown.code, kExitOk);
    EXPECT_NE(shown.out.find("Pad 2"), std::string::npos);
    EXPECT_NE(shown.out.find("C3"), std::string::npos);
    EXPECT_NE(shown.out.find("Pad 6        27       D#1"), std::string::npos);

    const std::string song =
        R"({"kind":"song","name":"S","steps":[{"pattern":1,"kind":"B / Fill","fill":"002:096"}]})";
    // This is a one-step song whose step is a B / Fill. show prints it as its pattern and main
    // section, then a separate line with the fill time.
    ASSERT_EQ(Veldoctl({"build", WriteJson("s.json", song), Path("s.song")}).code, kExitOk);
    const Result songText = Veldoctl({"show", Path("s.song")});
    EXPECT_NE(songText.out.find("Ptn001  ->  Main B"), std::string::npos) << songText.out;
    EXPECT_NE(songText.out.find("Insert B Fill at the time of ticks: 002:096"), std::string::npos);
}

// These are the sizes new writes for each kind: kit 474, map 62 and pattern 128 bytes. Song is not
// a kind new accepts, so that call ends with the usage code.
TEST_F(FileCommands, NewWritesTheDocumentedSizes) {
    const std::pair<const char*, std::size_t> cases[] = {{"kit", 474}, {"map", 62}, {"ptn", 128}};
    for (const auto& [kind, size] : cases) {
        const std::string out = Path(std::string("new.") + kind);
        ASSERT_EQ(Veldoctl({"new", kind, out}).code, kExitOk) << kind;
        EXPECT_EQ(test::ReadBytes(out).size(), size) << kind;
    }
    EXPECT_EQ(Veldoctl({"new", "song", Path("x.song")}).code, kExitUsage);
}

// The refusals of build: the system's own message where the system has one, then the field;
// a message naming the field where the form itself is wrong. Nothing is written.
TEST_F(FileCommands, BuildRefusesBadFormsWithAMessageNamingTheField) {
    // Fifteen identical valid pads are joined with commas, so each kit case below can differ from
    // a good form in a single field.
    const std::string pads15 = [] {
        std::string p;
        for (int i = 0; i < 15; ++i)
            p +=
                std::string(i ? "," : "") +
                R"({"voice":1,"volume":28,"pan":0,"reverb":8,"pitch":0,"decay":0,"repeat":0,"exclusive":0})";
        return p;
    }();
    // Each case pairs a form with the whole expected error output except its last newline. A
    // volume given as the string "28" gives the wrong-type message with volume appended directly.
    // Volume 33 gives the kit volume message, then a second line, Field: volume.
    struct Case {
        // Some forms are not objects at all. For [1,2] the field is shown as (top).
        std::string json;
        // Other cases worth noting: an empty pads array and an empty steps array are out of range.
        // A note of 18446744073709551615, the largest unsigned 64-bit value, is out of range
        // before the map's own note check. A second label B at index 1 fails on sections[1].label.
        std::string message;
    } cases[] = {
        {R"({"kind":"drum"})", std::string(msg::kJsonUnknownKind) + "drum"},
        {R"({"name":"x"})", std::string(msg::kJsonMissingField) + "kind"},
        {R"([1,2])", std::string(msg::kJsonWrongType) + "(top)"},
        {R"({"kind":"kit","name":"Jazz!","volume":28,"pads":[)" + pads15 + "]}",
         std::string(msg::kKitName) + "\nField: name"},
        {R"({"kind":"kit","name":"J","volume":33,"pads":[)" + pads15 + "]}",
         std::string(msg::kKitKitVolumeRange) + "\nField: volume"},
        {R"({"kind":"kit","name":"J","volume":28,"pads":[{"voice":1,"volume":28,"pan":-9,"reverb":8,"pitch":0,"decay":0,"repeat":0,"exclusive":0}]})",
         std::string(msg::kKitPanRange) + "\nField: pads[0]"},
        {R"({"kind":"kit","name":"J","volume":28,"pads":[{"voice":1,"volume":28,"reverb":8,"pitch":0,"decay":0,"repeat":0,"exclusive":0}]})",
         std::string(msg::kJsonMissingField) + "pads[0].pan"},
        {R"({"kind":"kit","name":"J","volume":"28","pads":[]})",
         std::string(msg::kJsonWrongType) + "volume"},
        {R"({"kind":"kit","name":"J","volume":28,"pads":[]})",
         std::string(msg::kJsonOutOfRange) + "pads"},
        {R"({"kind":"map","name":"M","notes":[1,2,128]})",
         std::string(msg::kMapNoteRange) + "\nField: notes[2]"},
        {R"({"kind":"map","name":"M","notes":[18446744073709551615]})",
         std::string(msg::kJsonOutOfRange) + "notes[0]"},
        {R"({"kind":"map","name":"M","notes":[1,null,3]})",
         std::string(msg::kMapEveryPad) + "\nField: notes"},
        {R"({"kind":"map","name":"M.1","notes":[1]})",
         std::string(msg::kMapName) + "\nField: name"},
        {R"({"kind":"ptn","name":"P","tempo":19,"kit":1,"sections":[]})",
         std::string(msg::kJsonOutOfRange) + "tempo"},
        {R"({"kind":"ptn","name":"P","tempo":100,"kit":129,"sections":[]})",
         std::string(msg::kJsonOutOfRange) + "kit"},
        {R"({"kind":"ptn","name":"P","tempo":100,"kit":1,"sections":[{"label":"A","length":1,"notes":[]}]})",
         std::string(msg::kJsonOutOfRange) + "sections"},
        {R"({"kind":"ptn","name":"P","tempo":100,"kit":1,"sections":[{"label":"A","length":1,"notes":[]},{"label":"B","length":1,"notes":[]},{"label":"B","length":1,"notes":[]},{"label":"B FILL","length":1,"notes":[]}]})",
         std::string(msg::kJsonOutOfRange) + "sections[1].label"},
        {R"({"kind":"ptn","name":"P","tempo":100,"kit":1,"sections":[{"label":"A","length":1,"notes":[]},{"label":"A FILL","length":129,"notes":[]},{"label":"B","length":1,"notes":[]},{"label":"B FILL","length":1,"notes":[]}]})",
         std::string(msg::kPtnLength) + " - A Fill \nField: sections"},
        {R"({"kind":"ptn","name":"P","tempo":100,"kit":1,"sections":[{"label":"A","length":1,"notes":[{"pad":15,"tick":0,"velocity":1}]},{"label":"A FILL","length":1,"notes":[]},{"label":"B","length":1,"notes":[]},{"label":"B FILL","length":1,"notes":[]}]})",
         std::string(msg::kJsonOutOfRange) + "sections[0].notes[0].pad"},
        {R"({"kind":"song","name":"S","steps":[{"pattern":1,"kind":"Main C"}]})",
         std::string(msg::kJsonOutOfRange) + "steps[0].kind"},
        {R"({"kind":"song","name":"S","steps":[{"pattern":1,"kind":"A / Fill"}]})",
         std::string(msg::kJsonMissingField) + "steps[0].fill"},
        {R"({"kind":"song","name":"S","steps":[{"pattern":1,"kind":"A / Fill","fill":"001:000"}]})",
         std::string(msg::kSongFillAfterStart) + "\nField: steps[0]"},
        {R"({"kind":"song","name":"S","steps":[{"pattern":1,"kind":"A / Fill","fill":"129:000"}]})",
         std::string(msg::kSongFillBeat) + "\nField: steps[0]"},
        {R"({"kind":"song","name":"S","steps":[]})", std::string(msg::kJsonOutOfRange) + "steps"},
        {R"({"kind":"song","name":"S!","steps":[{"pattern":1,"kind":"Main A"}]})",
         std::string(msg::kSongName) + "\nField: name"},
    };
    // index numbers both files of a case. The ++ comes after the output path is formed, so
    // bad0.json goes with out0.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string out = Path("out" + std::to_string(index));
        const Result r =
            Veldoctl({"build", WriteJson("bad" + std::to_string(index++) + ".json", c.json), out});
        EXPECT_EQ(r.code, kExitFailed);
        // The whole error output must be exactly the expected message followed by one newline.
        EXPECT_EQ(r.err, c.message + "\n");
        // A refused build leaves no output file behind.
        EXPECT_FALSE(PathExists(out));
    }
}

// Each step takes 4 bytes after a 32-byte head, so 128 steps give 32 + 4 × 128 = 544 bytes. The
// 129th step is refused and named by its zero-based index, steps[128].
TEST_F(FileCommands, BuildRefusesA129thSongStepAndAccepts128) {
    auto songWith = [](int steps) {
        std::string s = R"({"kind":"song","name":"Long","steps":[)";
        for (int i = 0; i < steps; ++i)
            s += std::string(i ? "," : "") + R"({"pattern":1,"kind":"Main A"})";
        return s + "]}";
    };
    EXPECT_EQ(Veldoctl({"build", WriteJson("128.json", songWith(128)), Path("128.song")}).code,
              kExitOk);
    EXPECT_EQ(test::ReadBytes(Path("128.song")).size(), 32u + 4 * 128);
    const Result r = Veldoctl({"build", WriteJson("129.json", songWith(129)), Path("129.song")});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_EQ(r.err, std::string(msg::kSongTooManySteps) + "\nField: steps[128]\n");
}

// show gets four inputs it cannot read: a new pattern cut by one byte, a kit-named file of junk, a
// file that does not exist and the temp folder itself. Each gets the same message naming only the
// file name, not the full path, and nothing appears on standard output.
TEST_F(FileCommands, ShowRefusesUnknownTruncatedAndMissingFiles) {
    ASSERT_EQ(Veldoctl({"new", "ptn", Path("p.ptn")}).code, kExitOk);
    Bytes image = test::ReadBytes(Path("p.ptn"));
    image.resize(image.size() - 1);
    const std::string cases[] = {dir.write("cut.ptn", image),
                                 dir.write("junk.kit", std::string("JUNKJUNK")),
                                 Path("missing.song"), dir.path()};
    for (const auto& path : cases) {
        const Result r = Veldoctl({"show", path});
        EXPECT_EQ(r.code, kExitFailed) << path;
        EXPECT_EQ(r.err, std::string(msg::kIncorrectFormatFile) + FileNameOf(path) + "\n") << path;
        EXPECT_TRUE(r.out.empty());
    }
}

// Bytes 16 and 17, the start of the name, are set to 0xFF and 0xC3, both above 0x7F. The false
// argument to parse turns off exceptions, so output that is not valid JSON shows up as a discarded
// value instead of throwing.
TEST_F(FileCommands, ShowGivesValidJsonForNamesThatAreNotAscii) {
    ASSERT_EQ(Veldoctl({"new", "kit", Path("k.kit")}).code, kExitOk);
    Bytes image = test::ReadBytes(Path("k.kit"));
    image[16] = 0xFF;  // the first name byte
    image[17] = 0xC3;
    const Result r = Veldoctl({"--json", "show", dir.write("odd.kit", image)});
    ASSERT_EQ(r.code, kExitOk);
    const Json form = Json::parse(r.out, nullptr, false);
    ASSERT_FALSE(form.is_discarded());
    EXPECT_EQ(form["pads"].size(), 15u);
}

// Missing arguments, an unknown command and an unknown --api value all end with the usage code,
// while --help succeeds. A JSON file that cannot be read is a failure, not bad usage, and its
// message names the full path.
TEST_F(FileCommands, BadUsageExitsWithTwo) {
    EXPECT_EQ(Veldoctl({}).code, kExitUsage);
    EXPECT_EQ(Veldoctl({"show"}).code, kExitUsage);
    EXPECT_EQ(Veldoctl({"frobnicate"}).code, kExitUsage);
    EXPECT_EQ(Veldoctl({"--api", "winmm", "show", "x"}).code, kExitUsage);
    EXPECT_EQ(Veldoctl({"--help"}).code, kExitOk);
    const Result unreadable = Veldoctl({"build", Path("none.json"), Path("o")});
    EXPECT_EQ(unreadable.code, kExitFailed);
    EXPECT_EQ(unreadable.err, std::string(msg::kJsonUnreadable) + Path("none.json") + "\n");
}

// Env sets VELDO_MIDI_API for this test and unsets it when the scope ends, so later tests do not
// see it. Each of the three commands must refuse the value with the usage code and name it in the
// message.
TEST_F(FileCommands, AnUnknownMidiSystemInTheEnvironmentIsBadUsage) {
    struct Env {
        Env() { setenv("VELDO_MIDI_API", "ALSA", 1); }
        ~Env() { unsetenv("VELDO_MIDI_API"); }
    } env;
    for (const char* command : {"ports", "probe", "list"}) {
        const Result r = Veldoctl({command});
        EXPECT_EQ(r.code, kExitUsage) << command;
        EXPECT_EQ(r.err, std::string(msg::kUnknownMidiSystem) + "ALSA\n") << command;
    }
    // --api, given, is what counts.
    EXPECT_EQ(Veldoctl({"--api", "jack", "new", "kit", Path("Kit051.kit")}).code, kExitOk);
}

}  // namespace
}  // namespace veldo::cli
