/*
 * Checks the file and byte helpers. WriteFileAtomic replaces a file whole or not at all and keeps
 * an existing file's mode, while a new file gets the mode the umask allows. ByteReader returns
 * zero rather than read past its data, and ByteWriter pads or cuts fixed-width text.
 * StoreChunkChecksum stores the low byte of a sum. ReadWholeFile, ReadFileHead and FileStartsWith
 * report folders, missing files and short files as failures rather than throwing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TempDir.h"
#include "common/Bytes.h"
#include "common/FileIo.h"

namespace veldo {
namespace {

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
    test::TempDir dir;
    const auto path = dir.write("a.kit", std::string("old"));
    const Bytes fresh = {1, 2, 3, 4};
    ASSERT_TRUE(WriteFileAtomic(path, fresh));
    EXPECT_EQ(test::ReadBytes(path), fresh);
    // Counting the entries catches a leftover temporary: only a.kit may remain.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, FailureLeavesTheOldFileUntouched) {
    test::TempDir dir;
    const auto path = dir.write("a.kit", std::string("old"));
    // The target is in a folder that does not exist: nothing may change.
    EXPECT_FALSE(WriteFileAtomic(dir.file("missing/b.kit"), Bytes{1}));
    // A target that is a folder cannot be replaced by a file.
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_FALSE(WriteFileAtomic(dir.file("sub"), Bytes{1}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
    // The old file in the same folder must still hold its bytes after both failures.
    EXPECT_EQ(test::ReadBytes(path), Bytes({'o', 'l', 'd'}));
}

TEST(AtomicWrite, KeepsTheModeOfAnExistingFile) {
    test::TempDir dir;
    const auto path = dir.write("a.map", std::string("x"));
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(path, Bytes{7}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ByteReader, NeverReadsPastTheEnd) {
    const Bytes data = {0x34, 0x12, 0xFF};
    ByteReader r(data);
    // The bytes 0x34 and 0x12 give 0x1234 when read little-endian and 0x3412 when read big-endian.
    EXPECT_EQ(r.u16le(0), 0x1234);
    EXPECT_EQ(r.u16be(0), 0x3412);
    EXPECT_EQ(r.u16le(2), 0);  // one byte short
    // A four-byte read needs four bytes and only three exist, so it also gives 0.
    EXPECT_EQ(r.u32le(0), 0u);
    EXPECT_EQ(r.u8(3), 0);
    EXPECT_TRUE(r.has(1, 2));
    EXPECT_FALSE(r.has(2, 2));
    // SIZE_MAX plus 2 would wrap round to 1, yet the answer must still be false.
    EXPECT_FALSE(r.has(SIZE_MAX, 2));
    // text shortens the length to the bytes left: from offset 1 only 2 remain.
    EXPECT_EQ(r.text(1, 10).size(), 2u);
}

TEST(ByteWriter, PadsNamesWithSpacesAndCutsAtWidth) {
    ByteWriter w;
    // "Jaz" gains five spaces to fill the width of 8, and the second name is cut to its first 8
    // characters.
    w.padded("Jaz", 8);
    w.padded("ABCDEFGHIJ", 8);
    const Bytes& b = w.bytes();
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "Jaz     ");
    EXPECT_EQ(std::string(b.begin() + 8, b.end()), "ABCDEFGH");
}

TEST(Checksum, IsTheLowByteOfTheSumFromTheOffset) {
    Bytes image(24, 0xAA);
    image.insert(image.end(), {0xFF, 0x02, 0x10});
    StoreChunkChecksum(image, 24);
    // The three bytes from offset 24 sum to 0xFF + 0x02 + 0x10 = 0x111, whose low byte 0x11 is
    // stored at index 8.
    EXPECT_EQ(image[8], 0x11);
}

}  // namespace
}  // namespace veldo

namespace veldo {
namespace {

TEST(ReadWholeFile, RefusesFoldersAndMissingFilesWithoutThrowing) {
    test::TempDir dir;
    EXPECT_FALSE(ReadWholeFile(dir.path()).has_value());
    EXPECT_FALSE(ReadWholeFile(dir.file("missing")).has_value());
    // FileStartsWith on a folder is simply false, not an error.
    EXPECT_FALSE(FileStartsWith(dir.path(), "KITH"));
    const auto path = dir.write("empty", std::string());
    ASSERT_TRUE(ReadWholeFile(path).has_value());
    // An empty file reads as an empty buffer, which is distinct from a failed read.
    EXPECT_TRUE(ReadWholeFile(path)->empty());
}

TEST(ReadFileHead, ReadsOnlyTheMark) {
    test::TempDir dir;
    const auto path = dir.write("k.kit", std::string("KITH and more"));
    // Only the 4 requested bytes of the longer file come back.
    EXPECT_EQ(ReadFileHead(path, 4)->size(), 4u);
    EXPECT_TRUE(FileStartsWith(path, "KITH"));
    EXPECT_FALSE(FileStartsWith(path, "NMPH"));
    const auto shortFile = dir.write("s", std::string("KI"));
    // A file shorter than the mark cannot start with it.
    EXPECT_FALSE(FileStartsWith(shortFile, "KITH"));
}

}  // namespace
}  // namespace veldo

namespace veldo {
namespace {

TEST(AtomicWrite, NewFilesGetTheModeTheUmaskAllows) {
    test::TempDir dir;
    const mode_t old = ::umask(027);
    const bool written = WriteFileAtomic(dir.file("n.kit"), Bytes{1});
    ::umask(old);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("n.kit").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace veldo
