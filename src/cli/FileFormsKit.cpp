// The kit and key-mapping forms.
#include <cstdio>
#include <sstream>

#include "FileForms.h"
#include "common/Messages.h"
#include "common/Pads.h"
#include "common/Text.h"
#include "keymap/KeyMapping.h"
#include "kit/KitFile.h"
#include "kit/KitPadValues.h"

namespace veldo::cli {

namespace {

// Wide bounds for values that the system's own range tests check with their messages.
constexpr int kWide = 1 << 30;

// Indices inside kPadNames use the table's name, and any later index gets a one-based label: index
// 0 is kPadNames[0], and index 40 past the table becomes "Pad #41".
std::string PadName(std::size_t index) {
    return index < kPadCount ? std::string(kPadNames[index]) : "Pad #" + std::to_string(index + 1);
}

// The text form is a header line with name, volume and pad count, then a column heading and one
// fixed-width row per pad.
std::string KitText(const Kit& kit) {
    std::ostringstream out;
    out << "Kit \"" << kit.name << "\", kit volume " << kit.volume << ", " << kit.pads.size()
        << " pads\n";
    // A row longer than the buffer is cut short by snprintf.
    char line[160];
    std::snprintf(line, sizeof line, "%-12s %5s %6s %4s %6s %5s %5s %6s %9s\n", "Pad", "Voice",
                  "Volume", "Pan", "Reverb", "Pitch", "Decay", "Repeat", "Exclusive");
    out << line;
    for (std::size_t i = 0; i < kit.pads.size(); ++i) {
        const KitPadValues v = ShownValues(kit.pads[i]);
        // A stored 0 means repeat is ON and any other value OFF. For exclusive, 0 is OFF, 1 is
        // Group1 and every other value is Group2.
        const char* repeat = v.repeat == 0 ? "ON" : "OFF";
        const char* exclusive = v.exclusive == 0 ? "OFF" : v.exclusive == 1 ? "Group1" : "Group2";
        std::snprintf(line, sizeof line, "%-12s %5d %6d %4d %6d %5d %5d %6s %9s\n",
                      PadName(i).c_str(), v.voice, v.volume, v.pan, v.reverb, v.pitch, v.decay,
                      repeat, exclusive);
        out << line;
    }
    return out.str();
}

std::string MapText(const KeyMapping& mapping) {
    std::ostringstream out;
    out << "Key mapping \"" << mapping.name << "\"\n";
    char line[120];
    std::snprintf(line, sizeof line, "%-3s %-12s %-8s %s\n", "No", "Pad", "Out Note", "Key");
    out << line;
    for (std::size_t i = 0; i < mapping.rows.size(); ++i) {
        const auto& note = mapping.rows[i].outNote;
        // Rows are numbered from 1. A row without a note leaves both the number and name columns
        // blank.
        std::snprintf(line, sizeof line, "%-3zu %-12s %-8s %s\n", i + 1, PadName(i).c_str(),
                      note ? std::to_string(*note).c_str() : "",
                      note ? NoteName(*note).c_str() : "");
        out << line;
    }
    return out.str();
}

}  // namespace

Decoded DecodeKit(std::span<const std::uint8_t> image, const std::string& fileName) {
    const KitParseResult parsed = ParseKit(image, fileName);
    // A parse failure keeps the reader's status and leaves both the form and the text empty.
    if (!parsed.status) return {parsed.status, {}, {}};
    Json pads = Json::array();
    for (const KitPad& pad : parsed.kit.pads) {
        // The form holds the same shown values as the text, so BuildKit can turn them back into
        // stored pads with StoredPad.
        const KitPadValues v = ShownValues(pad);
        pads.push_back({{"voice", v.voice},
                        {"volume", v.volume},
                        {"pan", v.pan},
                        {"reverb", v.reverb},
                        {"pitch", v.pitch},
                        {"decay", v.decay},
                        {"repeat", v.repeat},
                        {"exclusive", v.exclusive}});
    }
    Json form = {
        {"kind", "kit"}, {"name", parsed.kit.name}, {"volume", parsed.kit.volume}, {"pads", pads}};
    return {Status::Ok(), std::move(form), KitText(parsed.kit)};
}

Status BuildKit(const Json& form, const std::string& outPath) {
    Kit kit;
    // The name is trimmed before CheckKitName sees it, so surrounding spaces are neither checked
    // nor saved.
    kit.name = Trim(NeedString(form, "name", ""));
    if (const Status s = CheckKitName(kit.name); !s) RefuseWithField(s, "name");
    // The very wide bounds mean NeedInt rejects only values that are not usable integers. The real
    // range is left to CheckKitVolume and its own message.
    const int volume = NeedInt(form, "volume", "", -kWide, kWide);
    if (const Status s = CheckKitVolume(volume); !s) RefuseWithField(s, "volume");
    // Narrowed to 16 bits only after CheckKitVolume has accepted the value.
    kit.volume = static_cast<std::uint16_t>(volume);

    const Json& pads = NeedArray(form, "pads", "");
    // A kit needs at least one pad and at most 0xFFFF (65535) pads.
    if (pads.empty() || pads.size() > 0xFFFF) RefuseField(msg::kJsonOutOfRange, "pads");
    for (std::size_t i = 0; i < pads.size(); ++i) {
        // The field path names this pad in any message about its values.
        const std::string field = FieldPath("pads", i);
        const Json& pad = pads[i];
        KitPadValues v;
        v.voice = NeedInt(pad, "voice", field, -kWide, kWide);
        v.volume = NeedInt(pad, "volume", field, -kWide, kWide);
        v.pan = NeedInt(pad, "pan", field, -kWide, kWide);
        v.reverb = NeedInt(pad, "reverb", field, -kWide, kWide);
        v.pitch = NeedInt(pad, "pitch", field, -kWide, kWide);
        v.decay = NeedInt(pad, "decay", field, -kWide, kWide);
        v.repeat = NeedInt(pad, "repeat", field, -kWide, kWide);
        v.exclusive = NeedInt(pad, "exclusive", field, -kWide, kWide);
        // All eight values are checked together, so a failure names the pad and not the single
        // value.
        if (const Status s = CheckKitPadValues(v); !s) RefuseWithField(s, field);
        kit.pads.push_back(StoredPad(v));
    }
    return WriteFailure(SaveKit(kit, outPath), outPath);
}

Decoded DecodeMap(std::span<const std::uint8_t> image, const std::string& fileName) {
    // Rows the file does not name stay empty (null in the form).
    KeyMapping mapping = DefaultKeyMapping();
    for (KeyMapRow& row : mapping.rows) row.outNote.reset();
    if (Status s = ReadKeyMapping(image, fileName, mapping); !s) return {std::move(s), {}, {}};
    Json notes = Json::array();
    for (const KeyMapRow& row : mapping.rows)
        notes.push_back(row.outNote ? Json(*row.outNote) : Json(nullptr));
    Json form = {{"kind", "map"}, {"name", mapping.name}, {"notes", notes}};
    return {Status::Ok(), std::move(form), MapText(mapping)};
}

Status BuildMap(const Json& form, const std::string& outPath) {
    KeyMapping mapping;
    mapping.name = Trim(NeedString(form, "name", ""));
    const Json& notes = NeedArray(form, "notes", "");
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Row names come from the position in the array, not from the form. A null entry leaves
        // the row without a note.
        KeyMapRow row{PadName(i), std::nullopt};
        if (!notes[i].is_null()) {
            const std::string field = FieldPath("notes", i);
            // The element itself is the integer here, so the field path serves as its name in
            // messages.
            const int note = NeedInt(notes[i], field, -kWide, kWide);
            if (const Status s = CheckOutNote(note); !s) RefuseWithField(s, field);
            row.outNote = note;
        }
        mapping.rows.push_back(row);
    }
    // The editor's Save order: every row has a note, then the name.
    if (const Status s = CheckEveryRowHasNote(mapping); !s) RefuseWithField(s, "notes");
    // CheckEveryRowHasNote refuses any null entry, so a built mapping always has a note in every
    // row; the name is checked only after that.
    if (const Status s = CheckConfigureName(mapping.name); !s) RefuseWithField(s, "name");
    // A silent save failure gets the write-failed message naming the output path.
    return WriteFailure(SaveKeyMapping(mapping, outPath), outPath);
}

}  // namespace veldo::cli
