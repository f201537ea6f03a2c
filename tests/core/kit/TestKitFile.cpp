/*
 * Checks the kit file format by saving, serializing and parsing kits: a 24-byte header followed by
 * one 30-byte entry per pad, with the checksum, the pad count, the kit volume and the eight-byte
 * name at fixed header offsets. SerializeKit and ParseKit work on byte vectors, while SaveKit,
 * LoadKit and IsKitFile go through files in a temporary directory that each test owns. Round trips
 * use MixedKit so that each field of each pad holds a different value. Hand-edited images show
 * which bytes ParseKit checks, which it takes as they are, and how it refuses short or wrongly
 * marked input. Failed loads and saves are checked to leave the kit and any existing file
 * unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "common/Messages.h"
#include "kit/Kit.h"
#include "kit/KitFile.h"
#include "kit/KitPadValues.h"

namespace veldo {
namespace {

// Every refusal in these tests carries this text: the format message followed by the file name
// passed to ParseKit.
const std::string kRefusedKit = std::string(msg::kIncorrectFormatFile) + "Kit001.kit";

// A kit whose every field differs from pad to pad, so that a swapped offset shows.
Kit MixedKit(std::size_t pads) {
    Kit kit;
    kit.name = "Mix 1";
    kit.volume = 17;
    for (std::size_t i = 0; i < pads; ++i) {
        const int n = static_cast<int>(i);
        // Each value is a shown value inside its range, ready for StoredPad to convert: voice 1 to
        // 1120 (the modulo binds before the +1), volume and reverb 0 to 32, pan and pitch -8 to 8,
        // decay -5 to 0, repeat and exclusive 0 to 2. For n = 1 this gives voice 74, volume 1, pan
        // -7, reverb 6, pitch -4, decay -1, repeat 1 and exclusive 2.
        kit.pads.push_back(StoredPad({1 + 73 * n % 1120, n % 33, n % 17 - 8, (n + 5) % 33,
                                      (n + 3) % 17 - 8, -(n % 6), n % 3, (n + 1) % 3}));
    }
    return kit;
}

// Bytes 16 to 23 of an image, the fixed eight-byte name field of the header.
std::string NameBytes(const Bytes& image) {
    return std::string(image.begin() + 16, image.begin() + 24);
}

TEST(KitFile, DefaultKitIsWrittenByteForByte) {
    test::TempDir dir;
    const std::string path = dir.file("Kit051.kit");
    ASSERT_TRUE(SaveKit(DefaultKit(), path));
    const Bytes image = test::ReadBytes(path);
    // 24 header bytes plus 15 entries of 30 bytes each.
    ASSERT_EQ(image.size(), 474u);

    const Bytes header = {'K',  'I',  'T',  'H',  0x10, 0x00, 0x00, 0x00, 0xF9, 0x00, 0x0F, 0x00,
                          0x00, 0x1C, 0x00, 0x00, ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' '};
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 24), header);

    const Bytes pad1 = {'K',  'I',  'T',  'I',  0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x07, 0x1C, 0x79, 0x08,
                        0x0A, 0x06, 0x4B, 0x05, 0x5B, 0x08, 0xFE, 0x00, 0xFD, 0x00};
    // The first entry follows the header directly at offset 24.
    EXPECT_EQ(Bytes(image.begin() + 24, image.begin() + 54), pad1);

    // Pad 15 (Pad 12 SPL): pan +2, exclusive group 1.
    const Bytes pad15 = {'K',  'I',  'T',  'I',  0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x07, 0x1C, 0x79, 0x08,
                         0x0A, 0x0A, 0x4B, 0x05, 0x5B, 0x08, 0xFE, 0x00, 0xFD, 0x01};
    // The last 30 bytes are the fifteenth entry; it differs from the first only in the pan and
    // exclusive bytes.
    EXPECT_EQ(Bytes(image.end() - 30, image.end()), pad15);
}

TEST(KitFile, VoiceAndKitVolumeByteOrder) {
    Kit kit = DefaultKit();
    kit.pads[1] = StoredPad({1120, 0, 0, 0, 0, 0, 0, 0});
    kit.volume = 0x0120;  // high byte first, unlike every other number
    const Bytes image = SerializeKit(kit);
    // Start of the second entry. Its voice sits at entry bytes 10 and 11, low byte first: shown
    // 1120 is stored as 1119, which is 0x045F, giving 0x5F then 0x04.
    const std::size_t entry = 24 + 30;
    EXPECT_EQ(image[entry + 10], 0x5F);
    EXPECT_EQ(image[entry + 11], 0x04);
    // The kit volume at header bytes 12 and 13 goes the other way: 0x0120 gives 0x01 then 0x20.
    EXPECT_EQ(image[12], 0x01);
    EXPECT_EQ(image[13], 0x20);
    const KitParseResult back = ParseKit(image, "Kit001.kit");
    ASSERT_TRUE(back.status);
    EXPECT_EQ(back.kit.volume, 0x0120);
    EXPECT_EQ(ShownValues(back.kit.pads[1]).voice, 1120);
}

TEST(KitFile, ChecksumIsTheLowByteOfTheEntriesSum) {
    const Kit kit = MixedKit(15);
    const Bytes image = SerializeKit(kit);
    unsigned sum = 0;
    // Sums every entry byte from offset 24 to the end; the header itself is outside the sum.
    for (std::size_t i = 24; i < image.size(); ++i) sum += image[i];
    // Only the low eight bits of the sum are stored at byte 8, and byte 9 stays zero.
    EXPECT_EQ(image[8], sum & 0xFF);
    EXPECT_EQ(image[9], 0);
}

TEST(KitFile, RoundTripKeepsEveryValue) {
    // One pad, the default fifteen, and more than fifteen; the image grows by 30 bytes per pad.
    for (std::size_t pads : {1u, 15u, 40u}) {
        SCOPED_TRACE(pads);
        const Kit kit = MixedKit(pads);
        const Bytes image = SerializeKit(kit);
        EXPECT_EQ(image.size(), 24 + 30 * pads);
        const KitParseResult back = ParseKit(image, "Kit001.kit");
        ASSERT_TRUE(back.status);
        EXPECT_EQ(back.kit, kit);
    }
}

TEST(KitFile, NamesArePaddedOrCutToEightBytes) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string readBack;
    };
    // Names are written space-padded or cut to eight bytes. Reading drops only trailing spaces, so
    // a name that was cut reads back cut.
    const std::vector<Case> cases = {
        {"", "        ", ""},
        {"Pop", "Pop     ", "Pop"},
        {"Rock1", "Rock1   ", "Rock1"},
        {"Jazz Kit", "Jazz Kit", "Jazz Kit"},
        {"Metal Kit1", "Metal Ki", "Metal Ki"},
        {" Lead ", " Lead   ", " Lead"},  // only the padding at the end goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kit kit = DefaultKit();
        kit.name = c.name;
        const Bytes image = SerializeKit(kit);
        EXPECT_EQ(image.size(), 474u);
        EXPECT_EQ(NameBytes(image), c.bytes);
        EXPECT_EQ(ParseKit(image, "Kit001.kit").kit.name, c.readBack);
    }
}

TEST(KitFile, NameIsCutAtTheFirstZeroByteAndKeepsOtherBytes) {
    struct Case {
        std::string bytes;
        std::string name;
    };
    // Reading stops at the first zero byte and then drops trailing spaces, as in the second case.
    // Bytes above 0x7F are kept as they are and are not checked as text.
    const std::vector<Case> cases = {
        {std::string("AB\0CDEFG", 8), "AB"},
        {std::string("AB  \0XYZ", 8), "AB"},
        {std::string("\0ABCDEFG", 8), ""},
        {"Caf\xC3\xA9   ", "Caf\xC3\xA9"},
        {"\xFF\x80\x01\x7F    ", "\xFF\x80\x01\x7F"},
    };
    for (const Case& c : cases) {
        Bytes image = SerializeKit(DefaultKit());
        // Overwrites only the name field of an otherwise valid default image.
        std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + 16);
        const KitParseResult back = ParseKit(image, "Kit001.kit");
        ASSERT_TRUE(back.status);
        EXPECT_EQ(back.kit.name, c.name);
    }
}

TEST(KitFile, ChecksumTagsAndMarksOfEntriesAreNotTested) {
    const Kit kit = MixedKit(15);
    Bytes image = SerializeKit(kit);
    image[8] ^= 0x5A;            // checksum
    image[4] = 0x99;             // header size
    image[24] = 'X';             // "KITI" of the first entry
    image[24 + 16] = 0;          // volume tag
    image[24 + 30 + 28] = 0x11;  // exclusive tag of the second entry
    // None of the edited bytes is checked by ParseKit, so the image still parses to the kit it
    // came from.
    const KitParseResult back = ParseKit(image, "Kit001.kit");
    ASSERT_TRUE(back.status);
    EXPECT_EQ(back.kit, kit);
}

TEST(KitFile, StoredValuesAreTakenWithoutRangeTests) {
    Bytes image = SerializeKit(DefaultKit());
    // Entry offsets 10 and 11 hold the two-byte voice, and the seven odd offsets 17 to 29 hold the
    // one-byte values. All of them are set to 0xFF in the first entry.
    for (std::size_t off : {10u, 11u, 17u, 19u, 21u, 23u, 25u, 27u, 29u}) image[24 + off] = 0xFF;
    image[12] = 0xFF;
    image[13] = 0xFE;
    const KitParseResult back = ParseKit(image, "Kit001.kit");
    ASSERT_TRUE(back.status);
    EXPECT_EQ(back.kit.volume, 0xFFFE);
    // The stored pad keeps every byte as read. There is no clamp to the ranges that
    // CheckKitPadValues applies to shown values.
    EXPECT_EQ(back.kit.pads[0], (KitPad{0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(KitFile, EveryTruncationIsRefused) {
    const Bytes full = SerializeKit(DefaultKit());
    // Every length from 0 to 473 bytes is refused with the same message, covering cuts inside the
    // header, the name and each entry.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        // An exactly sized copy, so that a read past the end is a read past the allocation.
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        const KitParseResult r = ParseKit(prefix, "Kit001.kit");
        EXPECT_FALSE(r.status);
        EXPECT_EQ(r.status.message(), kRefusedKit);
    }
    EXPECT_TRUE(ParseKit(full, "Kit001.kit").status);
}

TEST(KitFile, CountDecidesTheLengthNeeded) {
    Bytes image = SerializeKit(DefaultKit());
    // Count 0xFFFF, low byte first at bytes 10 and 11, asks for 24 + 30 * 65535 = 1966074 bytes.
    // Only 474 are present, so the image is refused rather than read short.
    image[10] = 0xFF;
    image[11] = 0xFF;
    EXPECT_EQ(ParseKit(image, "Kit001.kit").status.message(), kRefusedKit);

    // Exactly long enough for 65535 entries: every one is read.
    image.resize(24 + 30 * 65535u, 0);
    const KitParseResult big = ParseKit(image, "Kit001.kit");
    ASSERT_TRUE(big.status);
    EXPECT_EQ(big.kit.pads.size(), 65535u);
    // The fifteen real entries keep their values, and entries made of zero fill parse as an
    // all-zero stored pad.
    EXPECT_EQ(big.kit.pads[14], DefaultKit().pads[14]);
    EXPECT_EQ(big.kit.pads[15], (KitPad{0, 0, 0, 0, 0, 0, 0, 0}));

    // A count below what the file holds reads only the announced entries.
    Bytes shortCount = SerializeKit(DefaultKit());
    // A count of 2 while fifteen entries are present; the extra bytes at the end are not an error.
    shortCount[10] = 2;
    const KitParseResult two = ParseKit(shortCount, "Kit001.kit");
    ASSERT_TRUE(two.status);
    EXPECT_EQ(two.kit.pads.size(), 2u);

    // A count of 0 needs only the header.
    Bytes empty(image.begin(), image.begin() + 24);
    empty[10] = 0;
    empty[11] = 0;
    const KitParseResult none = ParseKit(empty, "Kit001.kit");
    ASSERT_TRUE(none.status);
    EXPECT_TRUE(none.kit.pads.empty());
}

TEST(KitFile, WrongMarkIsRefused) {
    // The mark must equal the four bytes SerializeKit writes, exactly; a lower-case copy is
    // refused like any other four letters.
    for (const char* mark : {"KITX", "kith", "NMPH", "PTSH"}) {
        Bytes image = SerializeKit(DefaultKit());
        std::copy(mark, mark + 4, image.begin());
        const KitParseResult r = ParseKit(image, "Kit001.kit");
        EXPECT_FALSE(r.status) << mark;
        EXPECT_EQ(r.status.message(), kRefusedKit);
    }
}

TEST(KitFile, IsKitFileLooksAtTheFirstFourBytes) {
    test::TempDir dir;
    // Four matching bytes alone are enough; nothing after the mark has to be valid.
    EXPECT_TRUE(IsKitFile(dir.write("a.kit", std::string("KITH"))));
    EXPECT_TRUE(IsKitFile(dir.write("b.kit", SerializeKit(DefaultKit()))));
    // A file shorter than four bytes, an empty file, a missing path and a directory all give false
    // rather than an error.
    EXPECT_FALSE(IsKitFile(dir.write("c.kit", std::string("KIT"))));
    EXPECT_FALSE(IsKitFile(dir.write("d.kit", std::string(""))));
    EXPECT_FALSE(IsKitFile(dir.write("e.map", std::string("NMPH\x10\0\0\0", 8))));
    EXPECT_FALSE(IsKitFile(dir.file("missing.kit")));
    EXPECT_FALSE(IsKitFile(dir.path()));
}

TEST(KitFile, LoadReplacesTheKitAndRecordsThePath) {
    test::TempDir dir;
    Kit saved = MixedKit(15);
    const std::string path = dir.file("Kit060.kit");
    ASSERT_TRUE(SaveKit(saved, path));

    Kit kit = DefaultKit();
    kit.path = "elsewhere";
    // LoadKit fills every field from the file and sets path to the path loaded, replacing the
    // earlier one.
    ASSERT_TRUE(LoadKit(path, kit));
    saved.path = path;
    EXPECT_EQ(kit, saved);
}

TEST(KitFile, FailedLoadLeavesTheKitAsItWas) {
    test::TempDir dir;
    Bytes truncated = SerializeKit(DefaultKit());
    truncated.pop_back();
    Bytes wrongMark = SerializeKit(DefaultKit());
    wrongMark[0] = 'X';
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.file("Kit070.kit"), "Kit070.kit"},  // does not exist
        {dir.write("Kit071.kit", truncated), "Kit071.kit"},
        {dir.write("Kit072.kit", wrongMark), "Kit072.kit"},
        {dir.write("Kit073.kit", std::string("")), "Kit073.kit"},
        {dir.path(), ""},  // a folder: the name after the last slash is empty
    };
    // Each failure must return the format message with the file's own name, and must leave every
    // field, path included, as it was before the call.
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(name);
        Kit kit = MixedKit(3);
        kit.path = "before";
        const Kit before = kit;
        const Status s = LoadKit(path, kit);
        EXPECT_FALSE(s);
        EXPECT_EQ(s.message(), std::string(msg::kIncorrectFormatFile) + name);
        EXPECT_EQ(kit, before);
    }
}

TEST(KitFile, SaveReplacesAnExistingFile) {
    test::TempDir dir;
    // A longer file of 1000 bytes is there first. After the save the file holds exactly the new
    // image, so nothing of the old tail remains.
    const std::string path = dir.write("Kit052.kit", Bytes(1000, 0xAB));
    Kit kit = MixedKit(2);
    ASSERT_TRUE(SaveKit(kit, path));
    EXPECT_EQ(test::ReadBytes(path), SerializeKit(kit));
}

TEST(KitFile, SaveFailsWithoutAMessage) {
    test::TempDir dir;
    // No pads: nothing is written, not even an empty file.
    Kit empty = DefaultKit();
    empty.pads.clear();
    // The refusal carries an empty message, unlike the load failures above.
    const Status none = SaveKit(empty, dir.file("Kit053.kit"));
    EXPECT_FALSE(none);
    EXPECT_EQ(none.message(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("Kit053.kit")));

    // More pads than the count field holds would give a file that lies about its length.
    Kit huge = DefaultKit();
    // 65536 pads is one more than the two count bytes can hold.
    huge.pads.resize(65536);
    EXPECT_FALSE(SaveKit(huge, dir.file("Kit054.kit")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Kit054.kit")));

    // A directory that does not exist makes the save fail, again with an empty message.
    const Status unwritable = SaveKit(DefaultKit(), dir.file("missing/Kit055.kit"));
    EXPECT_FALSE(unwritable);
    EXPECT_EQ(unwritable.message(), "");

    // A previous file survives a failed save.
    const std::string old = dir.write("Kit056.kit", std::string("old"));
    EXPECT_FALSE(SaveKit(empty, old));
    EXPECT_EQ(test::ReadBytes(old), Bytes({'o', 'l', 'd'}));
}

}  // namespace
}  // namespace veldo
