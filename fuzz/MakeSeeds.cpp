// Writes the seed corpus of every fuzz target: files and exchanges made with our own writers
// and message builders, and the broken variants a reader has to refuse or survive (short
// files, 0xFFFF counts, lengths past the end, empty and 137-byte packets). Usage:
//   fuzz_make_seeds DIR    fills DIR/kit/, DIR/keymap/, ... (the repository keeps fuzz/corpus/)

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Bytes.h"
#include "keymap/KeyMapping.h"
#include "kit/Kit.h"
#include "kit/KitFile.h"
#include "midi/FileDumpMessages.h"
#include "pattern/CNote.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternFile.h"
#include "player/MidiFileWriter.h"
#include "song/Song.h"
#include "song/SongFile.h"
#include "song/SongStep.h"

using namespace veldo;

namespace {

// Set by main from its single argument before any seed is written; every Put writes below it.
std::string root;

// Makes DIR/target when missing and writes the bytes in binary mode, replacing any file of that
// name; an empty Bytes gives an empty file because the write is skipped, and a file that cannot be
// opened ends the program with status 1.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::string folder = root + "/" + target;
    std::filesystem::create_directories(folder);
    std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) {
        std::perror(name.c_str());
        std::exit(1);
    }
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Copies the characters into Bytes. A text holding a zero byte must carry its length, as
// empty.ini's two-argument string_view does.
void Put(const std::string& target, const std::string& name, std::string_view text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}

// Keeps at most the first n bytes; an n past the size copies everything, so First(valid, 10) keeps
// bytes 0 to 9.
Bytes First(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

// Writes value low byte first: 129 at offset 10 sets byte 10 to 0x81 and byte 11 to 0. Because it
// uses at(), a field running past the end throws std::out_of_range.
Bytes WithU16(Bytes bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
    return bytes;
}

// Joins the parts in the order given.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Byte i is (i * 131 + seed * 17) mod 256; seed 1 gives 17, 148, 23, so two seeds give different
// contents at the same length.
Bytes Counting(std::size_t n, unsigned seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + seed * 17);
    return out;
}

// ---- Files

void KitSeeds() {
    // The valid image and variants made from it: the 16-bit word at offset 10 (named the count by
    // count-ffff and count-16-for-15) is overwritten, or the image is cut short.
    Kit kit = DefaultKit();
    kit.name = "Rock";
    const Bytes valid = SerializeKit(kit);
    Put("kit", "valid-15-pads.kit", valid);
    Kit one;
    one.name = "12345678";
    one.pads.push_back(KitPad{1119, 32, 16, 32, 16, 5, 2, 2});
    Put("kit", "one-pad-full-name.kit", SerializeKit(one));
    Kit none;
    Put("kit", "no-pads.kit", SerializeKit(none));
    // Ten bytes of the valid image; mark-only.kit below is just the four bytes KITH.
    Put("kit", "header-only-short.kit", First(valid, 10));
    Put("kit", "mark-only.kit", std::string_view("KITH"));
    Put("kit", "count-ffff.kit", WithU16(valid, 10, 0xFFFF));
    // Drops the final byte, so the last entry comes up one byte short.
    Put("kit", "last-entry-short.kit", First(valid, valid.size() - 1));
    Put("kit", "count-16-for-15.kit", WithU16(valid, 10, 16));
    Put("kit", "empty.kit", Bytes{});
}

// Same scheme as the kits: a valid image, the word at offset 10 overwritten, shortened images, and
// two hand-edited ones.
void KeyMapSeeds() {
    KeyMapping mapping = DefaultKeyMapping();
    mapping.name = "Jazz";
    const Bytes valid = SerializeKeyMapping(mapping);
    Put("keymap", "valid-15-rows.map", valid);
    Put("keymap", "count-ffff.map", WithU16(valid, 10, 0xFFFF));
    Put("keymap", "header-short.map", First(valid, 20));
    Put("keymap", "last-entry-short.map", First(valid, valid.size() - 1));
    Put("keymap", "empty.map", Bytes{});
    // Entries naming pads beyond the 15 rows and beyond the note table.
    Bytes far = WithU16(valid, 10, 4);
    // Truncates or zero-pads the image to exactly 40 bytes, so everything from offset 32 on is the
    // eight bytes written next.
    far.resize(32 + 8);
    far[32] = 14, far[33] = 127, far[34] = 15, far[35] = 60, far[36] = 127, far[37] = 1;
    far[38] = 200, far[39] = 255;
    Put("keymap", "pads-past-rows.map", far);
    // The same valid image with byte 18 set to zero, which the seed name places inside the name.
    Bytes zeroName = valid;
    zeroName[18] = 0;
    Put("keymap", "name-with-zero.map", zeroName);
}

// Twelve notes in each section: note i of section s sits at tick i * 61 + s * 7 on pad i % 15, so
// i = 3, s = 2 gives tick 197, in beat 197 / kTicksPerBeat.
void PatternSeeds() {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.name = "Groove";
    attributes.kit = 7;
    attributes.length = {4, 1, 8, 2};
    for (int s = 0; s < CPattern::kSectionCount; ++s)
        for (int i = 0; i < 12; ++i) {
            const auto time = static_cast<std::uint32_t>(i * 61 + s * 7);
            pattern.Section(s).Add(
                i % 15, static_cast<std::int32_t>(time / kTicksPerBeat),
                std::make_shared<CNote>(time, static_cast<std::uint8_t>(20 + i)));
        }
    const Bytes valid = SerializePattern(pattern, attributes);
    Put("pattern", "valid-4-sections.ptn", valid);
    CPattern empty;
    PatternAttributes plain;
    Put("pattern", "valid-empty.ptn", SerializePattern(empty, plain));
    Put("pattern", "section-count-ffff.ptn", WithU16(valid, 10, 0xFFFF));
    Put("pattern", "section-count-0.ptn", WithU16(valid, 10, 0));
    // Offsets past 32 reach beyond the first 32 bytes, which header-short.ptn's 31 bytes treat as
    // the header.
    Put("pattern", "event-count-ffff.ptn", WithU16(valid, 32 + 14, 0xFFFF));
    Put("pattern", "length-ffff.ptn", WithU16(valid, 32 + 10, 0xFFFF));
    Put("pattern", "header-short.ptn", First(valid, 31));
    Put("pattern", "last-event-short.ptn", First(valid, valid.size() - 3));
    Put("pattern", "tempo-0.ptn", WithU16(valid, 12, 0));
    // Events of every type: the key word's top five bits.
    Bytes typed = valid;
    // Assumes 8-byte events starting at offset 56. The high byte of each key word keeps its low
    // three bits and takes e * 3 % 32 in its top five, so event 11 gets type 33 % 32 = 1.
    for (std::size_t e = 0; e < 12; ++e) {
        const std::size_t at = 32 + 24 + 8 * e + 2;
        typed[at + 1] = static_cast<std::uint8_t>((typed[at + 1] & 0x07) | ((e * 3 % 32) << 3));
    }
    Put("pattern", "event-types.ptn", typed);
    // Only the first four bytes change, to XXXX.
    Put("pattern", "no-mark.ptn",
        Cat({Bytes{'X', 'X', 'X', 'X'}, Bytes(valid.begin() + 4, valid.end())}));
}

// Steps include 999, 0xFFFE and a step of two 0xFFFF fields, the extreme values the reader must
// carry back through the writer.
void SongSeeds() {
    Song song("Set One");
    song.append(MakeStep(1, StepKind::kMainA));
    song.append(MakeStep(2, StepKind::kAInsertFill, 200));
    song.append(MakeStep(999, StepKind::kBInsertFill, 0xFFFE));
    song.append(SongStep{0xFFFF, 0xFFFF});
    const Bytes valid = SerializeSong(song);
    Put("song", "valid-4-steps.song", valid);
    // kSongMaxSteps steps, pattern numbers cycling 1 to 999.
    Song full("Full");
    for (std::size_t i = 0; i < kSongMaxSteps; ++i)
        full.append(MakeStep(static_cast<int>(i % 999 + 1), StepKind::kMainB));
    const Bytes fullImage = SerializeSong(full);
    Put("song", "valid-128-steps.song", fullImage);
    // Four zero bytes give room for one more step (each step takes 4 bytes, as 32 + 4 * steps in
    // FuzzSong shows), and the word at 10 becomes 129.
    Put("song", "count-129.song", WithU16(Cat({fullImage, Bytes(4, 0)}), 10, 129));
    Put("song", "count-ffff.song", WithU16(valid, 10, 0xFFFF));
    Put("song", "last-step-short.song", First(valid, valid.size() - 1));
    // Twelve bytes, ending inside the 32-byte header.
    Put("song", "header-short.song", First(valid, 12));
    Put("song", "empty.song", Bytes{});
}

void IniSeeds() {
    // The first byte picks the key the target writes (its value modulo 14); with its top four
    // bits set the target also loads the text as the program's settings file.
    Put("ini", "program-file.ini",
        "\xfd[Customize]\nIsGetFileInfo=1\nIsCoverOrg=0\nIsRemPtnFiles=1\nIsRemSongFiles=1\n"
        "IsRemKitFiles=1\nIsRemMapFiles=1\n\n[Kit]\n1=/tmp/Kit001.kit\n2=/tmp/Kit002.kit\n\n"
        "[MidiDevice]\nMidiIn=0\nMidiOut=1\nMidiInName=Fuzz In\n\n[PathSetting]\n"
        "PatternFolder=/tmp/\nKitFolder=/nonexistent/\nConfigureFile=/tmp/Config001.map\n\n"
        "[Backup]\nIsCustom=1\nSaveFolder=/tmp/\nDisplayIndex=2\n");
    // CRLF lines, a padded mixed-case section name, hex and negative values, a commented-out key
    // and a key given twice. Selector 0xF4 is 244, and 244 % 14 = 6.
    Put("ini", "crlf-comments.ini",
        std::string_view("\xf4; hand edited\r\n[ midiDEVICE ]\r\n  midiin = 0x10 \r\n;MidiOut=3\r\n"
                         "MidiOut=-1\r\nMidiOut=4\r\n"));
    // Broken section lines, keys without values or names, a lone CR, and bytes above 0x7F in a
    // value.
    Put("ini", "odd-lines.ini",
        std::string_view("\xfa[Kit\n=novalue\n[]\n[Kit]]\n[Kit] trailing\n1\n1==x\n[Backup]\n"
                         "SaveFolder\n\n\n[Key Configuration]\r\r\n2=\x7f\x80\xff\n"));
    // Numbers that overflow 64 bits or are negative, and booleans written as words.
    Put("ini", "numbers.ini",
        std::string_view("\xf5[MidiDevice]\nMidiIn=99999999999999999999\nMidiOut=-4294967296\n"
                         "[Customize]\nIsCoverOrg=yes\nIsGetFileInfo=TRUE\n"));
    // Only the selector byte, 0: key 0 % 14 = 0, and with its top bits clear the text is not
    // loaded as settings.
    Put("ini", "empty.ini", std::string_view("\x00", 1));
}

// ---- MIDI

constexpr std::uint8_t kModule = 1;
// Every seed message is built with these two ids.
constexpr std::uint8_t kProgram = 2;

// A file header for name and length; the type defaults to kTypeBin.
Bytes Header(std::string_view name, std::uint32_t length, const FileType& type = kTypeBin) {
    return BuildHeader(kProgram, kModule, type, length, name);
}
Bytes Packet(std::uint8_t number, const Bytes& data) {
    return BuildEncodedDataPacket(kProgram, number, Encode7BitModuleStyle(data));
}
// A handshake carrying code and packet number.
Bytes Hs(std::uint8_t code, std::uint8_t packet = 0) {
    return BuildHandshake(kProgram, code, packet);
}

// A whole file as the module pushes it: header, packets of 112 bytes, EOF.
std::vector<Bytes> Push(std::string_view name, const Bytes& file) {
    // The header carries the whole size; packets number from 0 through NextPacketNumber. 250 bytes
    // give packets of 112, 112 and 26, then EOF; an empty file gives only header and EOF.
    std::vector<Bytes> out{Header(name, static_cast<std::uint32_t>(file.size()))};
    std::uint8_t n = 0;
    for (std::size_t at = 0; at < file.size(); at += 112, n = NextPacketNumber(n))
        out.push_back(Packet(
            n, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(std::min(at + 112, file.size())))));
    out.push_back(Hs(kHandshakeEof));
    return out;
}

// Each sysex seed begins with the chunk-size byte FuzzSysEx reads first.
void SysExSeeds() {
    const Bytes file = Counting(250, 1);
    Bytes stream{0x05};  // the chunk-size seed
    for (const Bytes& m : Push("Kit000", file)) stream.insert(stream.end(), m.begin(), m.end());
    Put("sysex", "pushed-file", stream);
    // Stray data, a note-on and a clock byte come before the probe.
    Bytes noisy{0x2A, 0x90, 0x24, 0x7F, 0xF8};
    const Bytes probe = BuildProbe(kModule);
    for (std::uint8_t b : probe) {
        noisy.push_back(b);
        noisy.push_back(0xFE);  // active sensing between any two bytes
    }
    // F0 7E 01 is cut off by a new F0; F0 7E 02 7F 00 F7 closes normally and a stray F7 follows.
    noisy.insert(noisy.end(), {0xF0, 0x7E, 0x01, 0xF0, 0x7E, 0x02, 0x7F, 0x00, 0xF7, 0xF7});
    Put("sysex", "realtime-and-restarts", noisy);
    // 1100 data bytes between F0 and F7, followed by a well-formed ACK for packet 3.
    Bytes runaway{0x40, 0xF0};
    runaway.insert(runaway.end(), 1100, 0x11);
    runaway.push_back(0xF7);
    const Bytes after = Hs(kHandshakeAck, 3);
    runaway.insert(runaway.end(), after.begin(), after.end());
    Put("sysex", "runaway-then-ack", runaway);
    // F0 F7 alone, the two-byte length FuzzSysEx accepts as the least.
    Put("sysex", "empty-message", Bytes{0x01, 0xF0, 0xF7});
}

// Lengths on both sides of 7, 8, 112 and 128; the first byte is 1 for odd lengths and 0 for even
// ones.
void Decode7BitSeeds() {
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 112u, 128u, 129u}) {
        Bytes seed{static_cast<std::uint8_t>(n % 2 ? 0x01 : 0x00)};
        const Bytes data = Counting(n, static_cast<unsigned>(n));
        seed.insert(seed.end(), data.begin(), data.end());
        Put("decode7bit", "bytes-" + std::to_string(n), seed);
    }
    // A module packet's payload: 112 bytes packed into 128.
    Bytes packed{0x03};
    const Bytes encoded = Encode7BitModuleStyle(Counting(112, 5));
    packed.insert(packed.end(), encoded.begin(), encoded.end());
    Put("decode7bit", "packet-112-in-128", packed);
}

// ---- The engine's exchanges, in the session target's records.

struct Records {
    // Builds input in the session target's record format.
    Bytes bytes;
    // Input chunks of at most 255 bytes.
    Records& In(const Bytes& m) {
        std::size_t at = 0;
        do {
            const std::size_t n = std::min<std::size_t>(255, m.size() - at);
            bytes.push_back(0);
            bytes.push_back(static_cast<std::uint8_t>(n));
            bytes.insert(bytes.end(), m.begin() + static_cast<std::ptrdiff_t>(at),
                         m.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        } while (at < m.size());
        return *this;
    }
    Records& In(const std::vector<Bytes>& ms) {
        for (const Bytes& m : ms) In(m);
        return *this;
    }
    // The tag, then its operands as given.
    Records& Op(std::uint8_t tag, std::initializer_list<std::uint8_t> operands = {}) {
        bytes.push_back(tag);
        bytes.insert(bytes.end(), operands);
        return *this;
    }
};

// Seeds for the session target, written as Records.
void SessionSeeds() {
    const Bytes small = Counting(250, 2);
    Put("session", "push-250-bytes", Records().In(Push("Kit000", small)).bytes);
    Put("session", "push-empty-file", Records().In(Push("Song003", {})).bytes);

    // A full 112-byte packet is 137 bytes on the wire; a packet without data is refused.
    const Bytes full = Counting(112, 3);
    // A data packet built by hand with no data bytes.
    Bytes zeroData = {0xF0, 0x7E, kProgram, 0x07, 0x02, 0x00, 0x00, 0x00, 0xF7};
    Put("session", "packet-137-and-0-bytes",
        Records()
            .In(Header("Ptn004", 112))
            .In(Packet(0, full))
            .In(zeroData)
            .In(Hs(kHandshakeEof))
            .bytes);

    // Seven packets numbered 0, each with the byte before its closing F7 flipped, then a good
    // packet numbered 5 and EOF.
    Records bad;
    bad.In(Header("Kit009", 50));
    for (int i = 0; i < 7; ++i) {
        Bytes p = Packet(0, Counting(50, 4));
        p[p.size() - 2] ^= 1;
        bad.In(p);
    }
    bad.In(Packet(5, Counting(50, 4))).In(Hs(kHandshakeEof));
    Put("session", "bad-packets", bad.bytes);

    // Operand 1: the module echoes the probe and the listing is cancelled. Then headers with names
    // "*", "#" and a parent path.
    Put("session", "listing",
        Records()
            .Op(3, {0x01})
            .In({Header("Kit000", 300), Header("Ptn004", 2048), Header("*", 0),
                 Header("../Kit000", 5), Header("#", 0)})
            .bytes);
    // Operand 3 echoes and times out, leaving the listing running for the late header; a second
    // listing without echo follows.
    Put("session", "listing-timed-out",
        Records().Op(3, {0x03}).In(Header("Kit001", 5)).Op(3, {0x00}).bytes);
    // Two complete pushes arrive after the request the user cancelled.
    Put("session", "request-cancelled-then-late-header",
        Records().Op(4).In(Push("Kit000", small)).In(Push("Kit000", small)).bytes);
    // The request times out, then a push arrives.
    Put("session", "request-timed-out", Records().Op(5).In(Push("Ptn001", small)).bytes);
    // A 240-byte file (80 * 3); answer bytes 0, 0, 8, 16 are ACKs for packets 0, 0, 1, 2 (bits 3
    // to 6). When the answers run out the user cancels.
    Put("session", "download-acked", Records().Op(6, {80, 0, 0, 8, 16}).bytes);
    // 120 bytes answered WAIT, ACK, NAK, NAK, ACK, CANCEL; an empty file answered WAIT, WAIT, ACK;
    // 3 bytes answered EOF, which lets nothing move on, so the user cancels as well.
    Put("session", "download-nak-wait-cancel",
        Records().Op(6, {40, 2, 0, 1, 1, 0, 3}).Op(6, {0, 2, 2, 0}).Op(6, {1, 4}).bytes);
    // Requests from the module meet empty served folders and are refused. After them come a bad
    // path, an unknown type, a huge length, a lone cancel, a probe and short messages, then the
    // user's Cancel.
    Put("session", "module-requests-and-oddities",
        Records()
            .In(BuildRequest(kProgram, kModule, kTypeBin, "Kit000"))
            .In(BuildRequest(kProgram, kModule, kTypeBin, "../../etc"))
            .In(Header("Kit000", 10, FileType{'J', 'U', 'N', 'K'}))
            .In(Header("a/b", 10))
            .In(Header("Kit000", 0x0FFFFFFF))
            .In(Hs(kHandshakeCancel))
            .In(BuildProbe(kModule))
            .In(Bytes{0xF0, 0x7E, 0x01, 0x07, 0x09, 0xF7})
            .In(Bytes{0xF0, 0x7E, 0xF7})
            .Op(7)
            .bytes);
}

// Standard MIDI Files: what our writer makes, and by hand a format 1 groove with a tempo track,
// running status, SysEx, text and an unknown chunk; the refusals (format 2, SMPTE time, a track
// longer than the file, a track missing).
Bytes Chunk(const char* type, const Bytes& body) {
    Bytes out(type, type + 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(body.size() >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void MidiFileSeeds() {
    // The writer's own output for a schedule of eight messages ending at 500 ms, tick 192.
    RunSchedule run;
    run.tempo = 120;
    run.messages = {{0, 0, 0x7F0BB9}, {0, 0, 0x00C9},   {0, 0, 0x643199},    {0, 0, 0x502A99},
                    {75, 24, 0x3199}, {75, 24, 0x2A99}, {250, 96, 0x6E2699}, {325, 120, 0x2699}};
    run.endMs = 500;
    run.endTick = 192;
    Put("midifile", "writer-format0.mid", BuildMidiFile(run));

    const Bytes header1 = Chunk("MThd", {0, 1, 0, 3, 0x01, 0xE0});  // format 1, 3 tracks, 480
    const Bytes tempo = Chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 120 bpm
                                       0x00, 0xFF, 0x58, 0x04, 4,    2,    24,   8,
                                       0x83, 0x60, 0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B,  // at 480
                                       0x00, 0xFF, 0x2F, 0x00});
    const Bytes drums =
        Chunk("MTrk", {0x00, 0xFF, 0x03, 0x05, 'D',  'r',  'u',  'm',  's',  0x00, 0x99,
                       36,   100,  0x00, 42,   70,               // running status
                       0x81, 0x70, 42,   0,    0x00, 38,   110,  // at 240
                       0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7,       // SysEx
                       0x81, 0x70, 0x99, 36,   0,    0x00, 0x89, 38,   64,   0x00, 0xB9,
                       0x07, 0x64, 0x00, 0xC9, 0x05, 0x83, 0x60, 0xFF, 0x2F, 0x00});
    const Bytes bass =
        Chunk("MTrk", {0x00, 0x91, 40, 90, 0x87, 0x40, 0x81, 40, 0, 0x00, 0xFF, 0x2F, 0x00});
    // A chunk of unknown type placed among the tracks.
    const Bytes alien = Chunk("XFIH", {1, 2, 3, 4});
    const Bytes groove = Cat({header1, tempo, alien, drums, bass});
    Put("midifile", "format1-groove.mid", groove);
    // Byte 9 is the low byte of the format word, after the 8-byte chunk head.
    Bytes format2 = groove;
    format2[9] = 2;
    Put("midifile", "format2.mid", format2);
    Bytes smpte = groove;
    smpte[12] = 0xE7;  // -25 frames per second
    smpte[13] = 40;
    Put("midifile", "smpte.mid", smpte);
    // The header announces three tracks, but only two follow.
    Put("midifile", "track-missing.mid", Cat({header1, tempo, drums}));
    // Loses the last five bytes, which fall inside the final track.
    Put("midifile", "track-cut.mid", First(groove, groove.size() - 5));
    // Format 0, one track, 96 per quarter. Byte 21 is the last byte of the track's length, right
    // after the 14-byte header chunk.
    Bytes longTrack = Cat({Chunk("MThd", {0, 0, 0, 1, 0, 96}), drums});
    longTrack[14 + 7] = 0xFF;  // the track announces more than the file holds
    Put("midifile", "track-too-long.mid", longTrack);
}

}  // namespace

// Takes exactly one argument. Each seed function writes only its own subfolder, so their order
// does not matter.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    root = argv[1];
    KitSeeds();
    KeyMapSeeds();
    PatternSeeds();
    SongSeeds();
    IniSeeds();
    SysExSeeds();
    Decode7BitSeeds();
    SessionSeeds();
    MidiFileSeeds();
    return 0;
}
