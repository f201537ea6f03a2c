#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "common/FileIo.h"
#include "keymap/KeyMapping.h"
#include "kit/KitFile.h"
#include "pattern/CNote.h"
#include "pattern/CPattern.h"
#include "pattern/PatternFile.h"
#include "settings/SettingsProfile.h"
#include "song/SongFile.h"

// Crash safety of every file the program saves: a child process saves kits, patterns, songs,
// key mappings and the settings file over and over, alternating two known contents, and is
// killed with SIGKILL at random moments. Whatever the moment, each file holds one of the two
// contents whole, and a kill leaves at most the one hidden temporary file that was being
// written.

namespace veldo {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 200;

// The two contents of each kind of file, as the editors would hold them.
struct Contents {
    Kit kit[2];
    CPattern pattern[2];
    PatternAttributes attributes[2];
    Song song[2];
    KeyMapping mapping[2];
    std::string setting[2];
};

void MakeContents(Contents& c) {
    for (int v = 0; v < 2; ++v) {
        Kit kit;
        kit.name = v == 0 ? "KitA" : "KitB";
        kit.volume = static_cast<std::uint16_t>(10 + v);
        for (int pad = 0; pad < 15; ++pad) {
            KitPad p;
            p.voice = static_cast<std::uint16_t>(pad * 7 + v * 100);
            p.volume = static_cast<std::uint8_t>(pad + v);
            kit.pads.push_back(p);
        }
        c.kit[v] = kit;

        c.attributes[v].name = v == 0 ? "PtnA" : "PtnB";
        c.attributes[v].length = {128, 64, 128, 64};
        c.attributes[v].tempo = 100 + v;
        for (int section = 0; section < CPattern::kSectionCount; ++section)
            for (int beat = 0; beat < 60; ++beat) {
                const int track = (beat + v) % CPatternSection::kPadTrackCount;
                c.pattern[v].Section(section).Add(
                    track, beat,
                    std::make_shared<CNote>(static_cast<std::uint32_t>(beat * 192 + v)));
            }

        Song song(v == 0 ? "SongA" : "SongB");
        for (int step = 0; step < 128; ++step)
            song.append({static_cast<std::uint16_t>(((step + v) % 999) * 4), kNoFill});
        c.song[v] = song;

        KeyMapping mapping = DefaultKeyMapping();
        mapping.name = v == 0 ? "MapA" : "MapB";
        for (auto& row : mapping.rows) row.outNote = (row.outNote.value_or(0) + v) % 128;
        c.mapping[v] = mapping;

        // Long enough that the settings file is more than one small write.
        c.setting[v] = std::string(4096, v == 0 ? 'a' : 'b');
    }
}

const char* const kNames[] = {"Kit001.kit", "Ptn001.ptn", "Song001.song", "Config001.map",
                              "Cnfg_Pro.ini"};

// Saves content `v` of every file into `folder`, each with its own save function; false at the
// first save that fails.
bool SaveAll(const Contents& c, int v, const std::string& folder, SettingsProfile& profile) {
    return static_cast<bool>(SaveKit(c.kit[v], folder + kNames[0])) &&
           static_cast<bool>(SavePattern(c.pattern[v], c.attributes[v], folder + kNames[1])) &&
           static_cast<bool>(SaveSong(c.song[v], folder + kNames[2])) &&
           static_cast<bool>(SaveKeyMapping(c.mapping[v], folder + kNames[3])) &&
           profile.WriteString("Crash", "Value", c.setting[v].c_str());
}

// The bytes of each file for content 0 and 1, as the save functions write them.
struct Golden {
    std::vector<Bytes> bytes[2];
};

Golden MakeGolden(const Contents& c) {
    TempDir scratch;
    SettingsProfile profile(scratch.file(kNames[4]));
    Golden golden;
    for (int v : {0, 1, 0}) {
        EXPECT_TRUE(SaveAll(c, v, scratch.path(), profile));
        std::vector<Bytes> files;
        for (const char* name : kNames) files.push_back(ReadBytes(scratch.file(name)));
        // The second round of content 0 is the same as the first: every save of a content
        // gives the same bytes, whatever the file held before.
        if (!golden.bytes[v].empty()) {
            EXPECT_EQ(files, golden.bytes[v]);
        }
        golden.bytes[v] = files;
    }
    return golden;
}

// Threads do not survive a fork; the child may only allocate safely when the parent has none.
int ThreadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// The child: saves the two contents in turn until it is killed. Only the save functions run
// here, and _exit ends it, so nothing of the parent's test state is touched.
[[noreturn]] void SaveForever(const Contents& c, const std::string& folder) {
    // Should the parent die first, the child goes with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    SettingsProfile profile(folder + kNames[4]);
    for (int v = 1;; v = 1 - v)
        if (!SaveAll(c, v, folder, profile)) ::_exit(3);
}

// Kills the child when a check gives up early.
struct ChildGuard {
    pid_t pid = -1;
    ~ChildGuard() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

bool IsTemporaryOf(const std::string& entry) {
    for (const char* name : kNames) {
        const std::string prefix = std::string(".") + name + ".";
        if (entry.rfind(prefix, 0) == 0 && entry.size() > prefix.size() + 5 &&
            entry.compare(entry.size() - 5, 5, ".part") == 0)
            return true;
    }
    return false;
}

TEST(CrashSafety, EveryFileIsOldOrNewAfterAKillAtAnyMoment) {
    Contents contents;
    MakeContents(contents);
    const Golden golden = MakeGolden(contents);
    ASSERT_NE(golden.bytes[0], golden.bytes[1]);

    TempDir folder;
    {
        SettingsProfile profile(folder.file(kNames[4]));
        ASSERT_TRUE(SaveAll(contents, 0, folder.path(), profile));
    }

    // How long one round of saves takes here; the kills fall anywhere in the first round and a
    // half (at least 2 ms, which covers the fork), so that every file's save is hit at every
    // step.
    const auto roundStart = Clock::now();
    {
        TempDir scratch;
        SettingsProfile profile(scratch.file(kNames[4]));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(SaveAll(contents, i % 2, scratch.path(), profile));
    }
    const auto round =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - roundStart) / 5;
    const auto longest = std::max(3 * round / 2, std::chrono::microseconds(2000));

    ASSERT_EQ(ThreadCount(), 1) << "fork needs a process without other threads";

    std::mt19937 rng(20240601);
    std::uniform_int_distribution<long> delay(0, longest.count());
    std::set<std::string> temporaries;
    int runsThatChangedFiles = 0;
    int runsThatLeftATemporary = 0;
    std::vector<Bytes> before;
    for (const char* name : kNames) before.push_back(ReadBytes(folder.file(name)));

    for (int run = 0; run < kRuns; ++run) {
        ChildGuard child;
        child.pid = ::fork();
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) SaveForever(contents, folder.path());

        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        child.pid = -1;
        // Killed, not ended by a save that failed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "run " << run << ": the child ended with status " << status;

        std::vector<Bytes> after;
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            const std::string path = folder.file(kNames[i]);
            ASSERT_TRUE(PathExists(path)) << kNames[i] << " is gone after run " << run;
            after.push_back(ReadBytes(path));
            EXPECT_TRUE(after[i] == golden.bytes[0][i] || after[i] == golden.bytes[1][i])
                << kNames[i] << " is neither content after run " << run << " (" << after[i].size()
                << " bytes)";
        }
        if (after != before) ++runsThatChangedFiles;
        before = after;

        // Besides the five files only hidden temporary files of theirs, and at most one more
        // per kill: the one being written when the kill came.
        int newTemporaries = 0;
        for (const std::string& entry : FolderContents(folder.path())) {
            if (std::find(std::begin(kNames), std::end(kNames), entry) != std::end(kNames))
                continue;
            EXPECT_TRUE(IsTemporaryOf(entry)) << "stray file " << entry;
            if (temporaries.insert(entry).second) ++newTemporaries;
        }
        EXPECT_LE(newTemporaries, 1) << "run " << run;
        if (newTemporaries > 0) ++runsThatLeftATemporary;
        if (HasFailure()) break;
    }

    // The kills fell while the child was saving, not only before it began.
    EXPECT_GT(runsThatChangedFiles, 0);
    RecordProperty("runs", kRuns);
    RecordProperty("runsThatChangedFiles", runsThatChangedFiles);
    RecordProperty("runsThatLeftATemporary", runsThatLeftATemporary);
    std::cout << "[          ] " << kRuns << " kills; " << runsThatChangedFiles
              << " changed files, " << runsThatLeftATemporary
              << " left a temporary file (round of saves: " << round.count() << " us)\n";
}

}  // namespace
}  // namespace veldo
