// The pattern and song forms.
#include <numeric>
#include <sstream>

#include "FileForms.h"
#include "common/Messages.h"
#include "common/Pads.h"
#include "common/Text.h"
#include "pattern/CPattern.h"
#include "pattern/CPtnFile.h"
#include "pattern/PatternFile.h"
#include "song/SongFile.h"
#include "song/StepCheck.h"
#include "song/StepTexts.h"

namespace veldo::cli {

namespace {

// A bound of 2^30 (1073741824) for numbers the form itself does not limit, so that lengths and
// pattern numbers are passed on to CheckPatternForSave and CheckStep, which refuse them with their
// own messages.
constexpr int kWide = 1 << 30;
// The tempo range BuildPattern accepts, inclusive at both ends.
constexpr int kMinTempo = 20;
constexpr int kMaxTempo = 255;
// Headings for the text listing only, indexed by section number; the JSON labels come from
// kPatternSectionNames instead.
constexpr std::string_view kSectionTitles[4] = {"Main A", "A Fill", "Main B", "B Fill"};

// With every entry naming its own index, the reader's note-ons carry the pad index the file
// stores, which is what the form shows.
NoteTable IdentityTable() {
    NoteTable table{};
    // Entry i holds i, so a table of 0, 1, 2, ... maps each stored note to itself.
    std::iota(table.begin(), table.end(), std::uint8_t{0});
    return table;
}

}  // namespace

// Parses the image through the identity table, then builds two views of the same content in one
// pass: the JSON form that BuildPattern reads back, and a text listing. On a parse failure only
// the status is returned, with an empty form and empty text.
Decoded DecodePattern(std::span<const std::uint8_t> image, const std::string& fileName) {
    CPtnFile file;
    file.SetTable(IdentityTable());
    if (Status s = file.Parse(image, fileName); !s) return {std::move(s), {}, {}};
    Json sections = Json::array();
    std::ostringstream text;
    const std::string name = TrimRight(file.Name());
    // The kit as the editor shows, saves and plays it.
    const int kit = KitFromPatternField(file.KitIndex());
    text << "Pattern \"" << name << "\", tempo " << file.Tempo() << ", kit " << kit << "\n";
    // Every section is listed, including those the file lacks, so the form always holds one entry
    // per section.
    for (int s = 0; s < CPattern::kSectionCount; ++s) {
        // A section the file does not hold is what the editor shows for it: 1 beat, no notes.
        const int length = s < file.SectionCount() ? file.SectionLength(s) : 1;
        Json notes = Json::array();
        std::ostringstream lines;
        for (const PtnEvent& e : file.Events(s)) {
            // Bits 4 to 7 of the low byte hold the status kind, so this keeps note-ons on any
            // channel. For example, 0x00647A99 is kept: its pad is 0x7A (122) and its velocity
            // 0x64 (100).
            if ((e.message & 0xF0) != 0x90) continue;  // note events only
            // Because of the identity table, the note number is the pad index exactly as the file
            // stores it.
            const unsigned pad = (e.message >> 8) & 0x7F;
            const unsigned velocity = (e.message >> 16) & 0xFF;
            notes.push_back({{"pad", pad}, {"tick", e.time}, {"velocity", velocity}});
            // An index past the named pads is shown as a key number, for example "key 120", rather
            // than used to index kPadNames.
            lines << "  " << BeatTickText(e.time) << "  "
                  << (pad < kPadCount ? std::string(kPadNames[pad]) : "key " + std::to_string(pad))
                  << "  velocity " << velocity << "\n";
        }
        text << kSectionTitles[s] << ": " << length << " beats, " << notes.size() << " notes\n"
             << lines.str();
        // BuildPattern requires each label to match its position, so this order has to be kept.
        sections.push_back(
            {{"label", kPatternSectionNames[s]}, {"length", length}, {"notes", notes}});
    }
    Json form = {{"kind", "ptn"},
                 {"name", name},
                 {"tempo", file.Tempo()},
                 {"kit", kit},
                 {"sections", sections}};
    return {Status::Ok(), std::move(form), text.str()};
}

// Reads the form into a model and its attributes. Each Need call throws FormError naming the
// offending field, so a bad form stops before anything is written. The assembled pattern then
// passes the same save check as the editor before it is saved.
Status BuildPattern(const Json& form, const std::string& outPath) {
    PatternAttributes attributes;
    CPattern pattern;
    attributes.name = NeedString(form, "name", "");
    attributes.tempo = NeedInt(form, "tempo", "", kMinTempo, kMaxTempo);
    attributes.kit = NeedInt(form, "kit", "", kMinKit, kMaxKit);
    const Json& sections = NeedArray(form, "sections", "");
    // Exactly four sections are required, in section order.
    if (sections.size() != 4) RefuseField(msg::kJsonOutOfRange, "sections");
    for (int s = 0; s < 4; ++s) {
        const std::string field = FieldPath("sections", static_cast<std::size_t>(s));
        const Json& section = sections[static_cast<std::size_t>(s)];
        // A label that does not match its index is refused, so sections cannot be reordered or
        // relabelled.
        if (NeedString(section, "label", field) != kPatternSectionNames[s])
            RefuseField(msg::kJsonOutOfRange, FieldPath(field, "label"));
        // The length is only bounded wide here; CheckPatternForSave judges it and names the
        // section in its message.
        attributes.length[static_cast<std::size_t>(s)] =
            NeedInt(section, "length", field, -kWide, kWide);
        const Json& notes = NeedArray(section, "notes", field);
        for (std::size_t n = 0; n < notes.size(); ++n) {
            const std::string noteField = FieldPath(FieldPath(field, "notes"), n);
            // Pads outside 0..kPadCount-1 are refused, even though DecodePattern can list them as
            // "key N".
            const int pad = NeedInt(notes[n], "pad", noteField, 0, static_cast<int>(kPadCount) - 1);
            const int tick = NeedInt(notes[n], "tick", noteField, 0, kWide);
            const int velocity = NeedInt(notes[n], "velocity", noteField, 0, 127);
            // The note's beat slot is taken from BeatIndex, which CNote works out from the tick,
            // so the note's own tick decides the slot.
            auto note = std::make_shared<CNote>(static_cast<std::uint32_t>(tick),
                                                static_cast<std::uint8_t>(velocity));
            pattern.Section(s).Add(pad, note->BeatIndex(), note);
        }
    }
    // Lengths and note counts name their section in the message itself; the name comes last.
    if (const Status s = CheckPatternForSave(pattern, attributes); !s)
        RefuseWithField(s, s.message().starts_with(msg::kPtnName) ? "name" : "sections");
    return WriteFailure(SavePattern(pattern, attributes, outPath), outPath);
}

// Parses the song, then for each step writes a JSON entry with its pattern number and kind name,
// and a tab-separated text row from StepRowTexts.
Decoded DecodeSong(std::span<const std::uint8_t> image, const std::string& fileName) {
    Song song;
    if (Status s = ParseSong(image, fileName, song); !s) return {std::move(s), {}, {}};
    Json steps = Json::array();
    std::ostringstream text;
    text << "Song \"" << song.name() << "\", " << song.size() << " steps\n";
    for (std::size_t i = 0; i < song.size(); ++i) {
        const SongStep& step = song.steps()[i];
        const StepKind kind = KindOf(step);
        Json entry = {{"pattern", PatternNumberOf(step)}, {"kind", StepKindName(kind)}};
        // Only the two insert-fill kinds carry a "fill" key, written as beat and tick text;
        // BuildSong reads "fill" only for these same kinds.
        if (kind == StepKind::kAInsertFill || kind == StepKind::kBInsertFill)
            entry["fill"] = BeatTickText(step.fillWord);
        steps.push_back(entry);
        const StepRow row = StepRowTexts(i, step);
        text << row.number << "\t" << row.pattern << "\t" << row.fill << "\n";
    }
    Json form = {{"kind", "song"}, {"name", song.name()}, {"steps", steps}};
    return {Status::Ok(), std::move(form), text.str()};
}

// Each step is checked as an added step typed at the end of the song, so steps are validated in
// order against the song built so far; no pattern file has to exist.
Status BuildSong(const Json& form, const std::string& outPath) {
    Song song;
    // The name is trimmed before it is validated and stored.
    const std::string name = Trim(NeedString(form, "name", ""));
    if (!IsValidName(name)) RefuseWithField(Status::Fail(std::string(msg::kSongName)), "name");
    song.setName(name);
    const Json& steps = NeedArray(form, "steps", "");
    // A song with no steps is refused.
    if (steps.empty()) RefuseField(msg::kJsonOutOfRange, "steps");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string field = FieldPath("steps", i);
        StepInput in;
        in.edit = StepEdit::kAdd;
        // The step count grows by one with each append, so step i is checked as the (i+1)th step.
        in.stepCount = song.size();
        in.requirePatternFile = false;
        // The number is turned back into text so that CheckStep parses it as it would typed input
        // and judges its range.
        in.patternText = std::to_string(NeedInt(steps[i], "pattern", field, -kWide, kWide));
        const auto kind = StepKindFromName(NeedString(steps[i], "kind", field));
        if (!kind) RefuseField(msg::kJsonOutOfRange, FieldPath(field, "kind"));
        in.kind = *kind;
        if (*kind == StepKind::kAInsertFill || *kind == StepKind::kBInsertFill)
            in.fillText = NeedString(steps[i], "fill", field);
        const StepCheckResult checked = CheckStep(in);
        // A refused step is reported against its own path, for example "steps[3]".
        if (!checked.status) RefuseWithField(checked.status, field);
        song.append(checked.step);
    }
    return WriteFailure(SaveSong(song, outPath), outPath);
}

}  // namespace veldo::cli
