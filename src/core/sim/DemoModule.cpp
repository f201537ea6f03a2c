/*
 * Builds the demo's factory set in code and starts the in-process module. The Write helpers fill
 * kits, patterns, songs and key mappings and save each with the program's own writers, stopping at
 * the first failure. DemoModule's constructor makes the store folder and seeds it only when
 * ListStore finds no module file there. It then links both ends: the module's sender forwards to
 * the cable's program side, and the cable's peer handler hands the program's messages to the
 * module. The destructor clears that handler before destroying the module.
 */
#include "sim/DemoModule.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "common/FileIo.h"
#include "keymap/KeyMapping.h"
#include "kit/Kit.h"
#include "kit/KitFile.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternFile.h"
#include "sim/ModuleStore.h"
#include "sim/SimulatedModule.h"
#include "song/Song.h"
#include "song/SongFile.h"
#include "song/SongStep.h"

namespace veldo {

namespace {

// Pad indexes of the factory patterns.
constexpr int kSnare = 0;
constexpr int kTomHigh = 1;
constexpr int kTomMid = 2;
constexpr int kTomLow = 3;
constexpr int kRide = 4;
constexpr int kHatClosed = 6;
constexpr int kHatOpen = 7;
constexpr int kCrash = 8;
constexpr int kKick = 12;

// Ticks per beat: an eighth is 96 ticks, a sixteenth 48, and the shuffle's triplet (kBeat / 3) is
// 64.
constexpr std::uint32_t kBeat = 192;
constexpr std::uint32_t kEighth = kBeat / 2;
constexpr std::uint32_t kSixteenth = kBeat / 4;

// The note is filed under its beat, tick / kBeat (tick 288 goes to beat 1), while the CNote keeps
// the full tick.
void AddNote(CPattern& pattern, int section, int pad, std::uint32_t tick, std::uint8_t velocity) {
    pattern.Section(section).Add(pad, static_cast<std::int32_t>(tick / kBeat),
                                 std::make_shared<CNote>(tick, velocity));
}

// A straight groove over `beats` beats: the cymbal every `step` ticks (accented on the beat),
// kick on 1 and 3, snare on 2 and 4.
void Groove(CPattern& p, int section, int beats, int cymbal, std::uint32_t step) {
    // Example: 4 beats give 768 ticks; with a step of kEighth the cymbal plays eight notes at 0,
    // 96, ... 672, those at 0, 192, 384 and 576 at velocity 110 and the rest at 80.
    const std::uint32_t length = static_cast<std::uint32_t>(beats) * kBeat;
    for (std::uint32_t t = 0; t < length; t += step)
        AddNote(p, section, cymbal, t, t % kBeat == 0 ? 110 : 80);
    // Beats count from 0, so the even beats 0 and 2 are the musical 1 and 3 and get the kick.
    for (std::uint32_t beat = 0; beat < static_cast<std::uint32_t>(beats); ++beat)
        AddNote(p, section, beat % 2 == 0 ? kKick : kSnare, beat * kBeat, 115);
}

// A fill bar: the groove for three beats, then sixteenths over `pads` in the fourth.
void FillBar(CPattern& p, int section, int cymbal, std::initializer_list<int> pads) {
    Groove(p, section, 3, cymbal, kEighth);
    // The fill starts at tick 576; four pads land at 576, 624, 672 and 720, filling the fourth
    // beat up to 768, while three pads leave its last sixteenth empty.
    std::uint32_t t = 3 * kBeat;
    for (int pad : pads) {
        AddNote(p, section, pad, t, 100);
        t += kSixteenth;
    }
}

// The file name is "Ptn00" plus the number, so only numbers 1 to 9 give the three-digit form
// (Ptn001.ptn) the module store recognises.
Status SaveFactoryPattern(const std::string& folder, int number, const char* name, int tempo,
                          int kit, const CPattern& pattern) {
    PatternAttributes attributes;
    attributes.length = {4, 4, 4, 4};  // a fill is a bar, as long as its main section
    attributes.name = name;
    attributes.tempo = tempo;
    attributes.kit = kit;
    return SavePattern(pattern, attributes, folder + "Ptn00" + std::to_string(number) + ".ptn");
}

bool WriteKits(const std::string& folder) {
    struct Preset {
        const char* name;
        std::uint16_t firstVoice;
        std::uint16_t volume;
    };
    constexpr std::array<Preset, 3> presets = {
        {{"Acoustic", 0, 28}, {"Rock", 120, 30}, {"Electro", 640, 26}}};
    for (std::size_t i = 0; i < presets.size(); ++i) {
        Kit kit = DefaultKit();
        kit.name = presets[i].name;
        kit.volume = presets[i].volume;
        // Each pad's voice counts up from the preset's first voice: pad 3 of Rock gets voice 123.
        for (std::size_t pad = 0; pad < kit.pads.size(); ++pad)
            kit.pads[pad].voice = static_cast<std::uint16_t>(presets[i].firstVoice + pad);
        if (!SaveKit(kit, folder + "Kit00" + std::to_string(i + 1) + ".kit")) return false;
    }
    return true;
}

bool WritePatterns(const std::string& folder) {
    CPattern rock;
    Groove(rock, kMainA, 4, kHatClosed, kEighth);
    // An extra kick at 2 * 192 + 96 = 480, the eighth after the third beat.
    AddNote(rock, kMainA, kKick, 2 * kBeat + kEighth, 90);
    AddNote(rock, kMainA, kHatOpen, 3 * kBeat + kEighth, 95);
    FillBar(rock, kAFill, kHatClosed, {kSnare, kTomHigh, kTomMid, kTomLow});
    Groove(rock, kMainB, 4, kRide, kEighth);
    AddNote(rock, kMainB, kCrash, 0, 120);
    FillBar(rock, kBFill, kRide, {kTomHigh, kTomHigh, kTomMid, kTomLow});

    CPattern funk;
    Groove(funk, kMainA, 4, kHatClosed, kSixteenth);
    // At 192 + 3 * 48 = 336: the last sixteenth of the second beat.
    AddNote(funk, kMainA, kKick, kBeat + 3 * kSixteenth, 100);
    AddNote(funk, kMainA, kSnare, 3 * kBeat + 3 * kSixteenth, 60);
    FillBar(funk, kAFill, kHatClosed, {kSnare, kSnare, kSnare, kTomLow});
    Groove(funk, kMainB, 4, kHatOpen, kEighth);
    FillBar(funk, kBFill, kHatOpen, {kTomLow, kTomMid, kTomHigh, kSnare});

    CPattern shuffle;
    constexpr std::uint32_t kTriplet = kBeat / 3;
    for (int section : {kMainA, kMainB}) {
        for (std::uint32_t beat = 0; beat < 4; ++beat) {
            const int cymbal = section == kMainA ? kHatClosed : kRide;
            AddNote(shuffle, section, cymbal, beat * kBeat, 105);
            // The second note sits 128 ticks into the beat, at the start of the third triplet
            // step, which gives the swing.
            AddNote(shuffle, section, cymbal, beat * kBeat + 2 * kTriplet, 75);
            AddNote(shuffle, section, beat % 2 == 0 ? kKick : kSnare, beat * kBeat, 115);
        }
    }
    FillBar(shuffle, kAFill, kHatClosed, {kSnare, kTomMid, kTomLow});
    FillBar(shuffle, kBFill, kRide, {kTomHigh, kTomMid, kTomLow, kKick});

    return SaveFactoryPattern(folder, 1, "Rock", 110, 2, rock) &&
           SaveFactoryPattern(folder, 2, "Funk", 96, 1, funk) &&
           SaveFactoryPattern(folder, 3, "Shuffle", 88, 1, shuffle);
}

bool WriteSongs(const std::string& folder) {
    Song demo("Demo");
    for (const SongStep step : {MakeStep(1, StepKind::kMainA), MakeStep(1, StepKind::kMainA),
                                MakeStep(1, StepKind::kAFill), MakeStep(1, StepKind::kMainB),
                                MakeStep(1, StepKind::kBFill), MakeStep(1, StepKind::kMainA)})
        demo.append(step);
    Song groove("Groove");
    for (const SongStep step :
         {MakeStep(2, StepKind::kMainA), MakeStep(2, StepKind::kAInsertFill, 3 * kBeat),
          MakeStep(3, StepKind::kMainB), MakeStep(3, StepKind::kBFill),
          MakeStep(2, StepKind::kMainA)})
        groove.append(step);
    return SaveSong(demo, folder + "Song001.song").ok() &&
           SaveSong(groove, folder + "Song002.song").ok();
}

bool WriteConfigurations(const std::string& folder) {
    KeyMapping factory = DefaultKeyMapping();
    factory.name = "Factory";
    // The second one plays the pads on General MIDI drum notes.
    KeyMapping gm = DefaultKeyMapping();
    gm.name = "GM";
    constexpr std::array<int, 15> gmNotes = {38, 48, 45, 43, 51, 37, 42, 46,
                                             49, 57, 52, 55, 36, 44, 53};
    // Only the first min(rows, 15) rows change; any further rows keep the default mapping's notes.
    for (std::size_t i = 0; i < gm.rows.size() && i < gmNotes.size(); ++i)
        gm.rows[i].outNote = gmNotes[i];
    return SaveKeyMapping(factory, folder + "Config001.map").ok() &&
           SaveKeyMapping(gm, folder + "Config002.map").ok();
}

}  // namespace

// Kits, patterns, songs, then configurations; a group that fails stops the rest, and files already
// written remain in the folder.
bool WriteFactorySet(const std::string& folder) {
    return WriteKits(folder) && WritePatterns(folder) && WriteSongs(folder) &&
           WriteConfigurations(folder);
}

// store_ is programFolder with "DemoModule/" appended, so programFolder must end in a separator
// for the store to sit inside it.
DemoModule::DemoModule(const std::string& programFolder)
    : store_(programFolder + kStoreFolderName), loop_(kDeviceName) {
    if (!IsDirectory(store_)) ::mkdir(store_.c_str(), 0777);
    // A store the user has filled is left as it is; only an empty one gets the factory set.
    if (ListStore(store_).empty()) WriteFactorySet(store_);
    // The module is made only after the store is seeded; its sender lambda captures this and sends
    // on loop_ from the module's worker thread.
    module_ = std::make_unique<SimulatedModule>(
        store_, [this](const Bytes& message) { loop_.SendToProgram(message); });
    // The handler is set last, once module_ exists, so no message from the program can reach an
    // empty module_.
    loop_.SetPeerHandler(
        [this](std::span<const std::uint8_t> message) { module_->OnMessage(message); });
}

DemoModule::~DemoModule() {
    // Clearing the handler first stops new messages from reaching the module. Resetting module_
    // explicitly then joins its worker while loop_, destroyed after it, can still carry the
    // worker's last sends.
    loop_.SetPeerHandler(nullptr);
    module_.reset();
}

}  // namespace veldo
