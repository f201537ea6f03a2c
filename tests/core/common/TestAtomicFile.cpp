/*
 * Checks that an AtomicFile writes its target through a temporary file in the same folder, so the
 * target keeps its old bytes until Commit and then holds exactly what was appended. The calls run
 * Create, then any number of Appends, then Commit or Discard. Discard, destruction or a second
 * Create drops the temporary file, and after Discard both Append and Commit fail. The tests also
 * check three more things: a replaced file keeps its permission bits, a failed Commit leaves the
 * target and no temporary, and a commit removes only the old temporaries of the same target that
 * were left by processes that have ended.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "TempDir.h"
#include "common/AtomicFile.h"
#include "common/FileIo.h"

namespace veldo {
namespace {

using test::FolderContents;
using test::ReadBytes;
using test::TempDir;

// Copies the characters byte for byte, so they can be compared with what ReadBytes returns.
Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(AtomicFileTest, TargetAppearsWholeOnlyAtCommit) {
    TempDir dir;
    dir.write("Kit001.kit", std::string("old"));
    AtomicFile file;
    ASSERT_TRUE(file.Create(dir.file("Kit001.kit")));
    ASSERT_TRUE(file.Append(AsBytes("new ")));
    ASSERT_TRUE(file.Append(AsBytes("kit")));
    // Size counts the bytes appended so far: 4 for "new " plus 3 for "kit" gives 7.
    EXPECT_EQ(file.Size(), 7u);
    EXPECT_EQ(ReadBytes(dir.file("Kit001.kit")), AsBytes("old"));
    // Two entries: the temporary file sits beside the target, which is still untouched.
    EXPECT_EQ(FolderContents(dir.path()).size(), 2u);

    ASSERT_TRUE(file.Commit());
    // Commit closes the file, so it must be created again before any more Appends.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(dir.file("Kit001.kit")), AsBytes("new kit"));
    EXPECT_EQ(FolderContents(dir.path()), std::vector<std::string>{"Kit001.kit"});
}

TEST(AtomicFileTest, DiscardAndDestructionLeaveNoTrace) {
    TempDir dir;
    dir.write("Kit001.kit", std::string("old"));
    {
        AtomicFile file;
        ASSERT_TRUE(file.Create(dir.file("Kit001.kit")));
        ASSERT_TRUE(file.Append(AsBytes("half")));
        file.Discard();
        // After Discard the object is closed, so Append and Commit fail instead of writing.
        EXPECT_FALSE(file.Append(AsBytes("more")));
        EXPECT_FALSE(file.Commit());
        // The same object can be reused. This second temporary is never committed, so the
        // destructor at the end of the block must remove it.
        ASSERT_TRUE(file.Create(dir.file("Kit002.kit")));
        ASSERT_TRUE(file.Append(AsBytes("half")));
    }
    EXPECT_EQ(FolderContents(dir.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(ReadBytes(dir.file("Kit001.kit")), AsBytes("old"));
}

TEST(AtomicFileTest, CreatingAgainDropsTheFileInProgress) {
    TempDir dir;
    AtomicFile file;
    ASSERT_TRUE(file.Create(dir.file("Kit001.kit")));
    ASSERT_TRUE(file.Append(AsBytes("first")));
    // A second Create without a Commit drops the temporary for Kit001.kit, which therefore never
    // appears.
    ASSERT_TRUE(file.Create(dir.file("Kit002.kit")));
    ASSERT_TRUE(file.Append(AsBytes("second")));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(FolderContents(dir.path()), std::vector<std::string>{"Kit002.kit"});
    EXPECT_EQ(ReadBytes(dir.file("Kit002.kit")), AsBytes("second"));
}

TEST(AtomicFileTest, NoFolderNoFile) {
    TempDir dir;
    AtomicFile file;
    // Create fails both when the target's folder is missing and when the target is the folder
    // itself, and it leaves nothing behind.
    EXPECT_FALSE(file.Create(dir.file("missing/Kit001.kit")));
    EXPECT_FALSE(file.Create(dir.path()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(FolderContents(dir.path()).empty());
}

TEST(AtomicFileTest, ReplacedFileKeepsItsPermissions) {
    TempDir dir;
    const std::string target = dir.write("Kit001.kit", std::string("old"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    AtomicFile file;
    ASSERT_TRUE(file.Create(target));
    ASSERT_TRUE(file.Append(AsBytes("new")));
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The 07777 mask compares the permission, setuid, setgid and sticky bits, but not the
    // file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFileTest, FailedCommitLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    // A folder of the target's name cannot be replaced by a file.
    std::filesystem::create_directory(dir.file("Kit001.kit"));
    // Gives the folder an entry, so it is not empty.
    dir.write("Kit001.kit/inside", std::string("x"));
    AtomicFile file;
    ASSERT_TRUE(file.Create(dir.file("Kit001.kit")));
    ASSERT_TRUE(file.Append(AsBytes("new")));
    EXPECT_FALSE(file.Commit());
    // Only the folder remains: the failed commit also removed its temporary.
    EXPECT_EQ(FolderContents(dir.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Kit001.kit")));
}

// The pid of a process that has ended.
long DeadPid() {
    const pid_t child = ::fork();
    // The child exits at once. Once waitpid has reaped it, its pid names a process that has ended.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

TEST(AtomicFileTest, ASaveClearsAwayWhatKilledWritersOfThatFileLeft) {
    namespace fs = std::filesystem;
    TempDir dir;
    const long dead = DeadPid();
    const long alive = static_cast<long>(::getpid());
    // Writes a temporary named after the target, the writer's pid and a counter n. When old is
    // set, its modification time is moved back one hour.
    auto temp = [&](const std::string& target, long pid, int n, bool old) {
        const std::string name =
            "." + target + "." + std::to_string(pid) + "." + std::to_string(n) + ".0.1f.part";
        dir.write(name, std::string("partial"));
        if (old)
            fs::last_write_time(dir.file(name),
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        return name;
    };
    const std::string stale = temp("Kit001.kit", dead, 0, true);
    const std::string recent = temp("Kit001.kit", dead, 1, false);  // may be a writer elsewhere
    const std::string ours = temp("Kit001.kit", alive, 2, true);
    const std::string other = temp("Kit002.kit", dead, 3, true);  // another file's

    AtomicFile file;
    ASSERT_TRUE(file.Create(dir.file("Kit001.kit")));
    ASSERT_TRUE(file.Append(AsBytes("kit")));
    ASSERT_TRUE(file.Commit());

    // Only stale is gone: recent is too new, ours belongs to a running process, and other is for
    // another target. The names are sorted to match the order in which FolderContents lists them.
    std::vector<std::string> expected = {recent, ours, other, "Kit001.kit"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderContents(dir.path()), expected);
    EXPECT_EQ(ReadBytes(dir.file("Kit001.kit")), AsBytes("kit"));
}

}  // namespace
}  // namespace veldo
