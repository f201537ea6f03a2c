/*
 * Tests DeviceFilePage, which keeps a local list and a device list of files of one kind and moves
 * files between them. The fixture builds each page over a temporary home folder, a scripted
 * transfer fake and a dialogs fake. Both fakes append to one EventLog, so a test can check the
 * exact order of probes, questions, requests, sends and messages. Whenever the page publishes its
 * current path, the constructor's callback appends it to `published`. Every test calls Make before
 * touching `page`. Settings and the ini store outlive each Make, so a later page sees what an
 * earlier page wrote.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "LoggedDialogs.h"
#include "ScriptedTransfer.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "pages/DeviceFilePage.h"

namespace veldo {
namespace {

using test::EventLog;
using testing::ElementsAre;
using testing::IsEmpty;

// The log entry the dialogs fake records when the transfer's probe gets no answer. Upload and
// Dnload both expect it as the only entry after "probe".
constexpr char kConnect[] =
    "message Connect to the target device failed\nMake sure the midi in port and midi out port "
    "are both USB device ";

// Members are initialised in declaration order. `log` must come before `transfer` and `dialogs`,
// which hold it, and `home` must come before `store`, whose ini path lies in it.
class DeviceFilePageTest : public testing::Test {
protected:
    // Creates the default subfolders that the kinds fall back to. An empty folder setting then
    // resolves to an existing directory.
    DeviceFilePageTest() {
        std::filesystem::create_directories(home.file("Upload/Kit"));
        std::filesystem::create_directories(home.file("Upload/Map"));
        std::filesystem::create_directories(home.file("Upload/Song"));
        std::filesystem::create_directories(home.file("Upload/Ptn"));
    }

    // Replaces any earlier page with a new one built from the kind's profile. Building a page
    // already publishes once, so tests that count publications clear `published` first.
    DeviceFilePage& Make(FileKindId kind) {
        page = std::make_unique<DeviceFilePage>(
            ProfileFor(kind), transfer, dialogs, settings, store, home.path(),
            [this](const std::string& p) { published.push_back(p); });
        return *page;
    }

    // A local file of `size` bytes in `folder` (below the home folder), added to the page.
    std::string AddLocal(const std::string& folder, const std::string& name,
                         std::size_t size = 10) {
        std::filesystem::create_directories(home.file(folder));
        // The file is filled with `size` bytes of 'x', so tests can check the size text.
        // AnswerFile queues the path as the next dialog answer, which the following Add consumes.
        const std::string path = home.write(folder + "/" + name, std::string(size, 'x'));
        dialogs.AnswerFile(path);
        page->Add();
        return path;
    }

    // Names in list order. Used to compare the whole local list at once.
    std::vector<std::string> LocalNames() const {
        std::vector<std::string> names;
        for (const auto& e : page->LocalList()) names.push_back(e.name);
        return names;
    }
    std::vector<std::string> DeviceNames() const {
        std::vector<std::string> names;
        for (const auto& e : page->DeviceList()) names.push_back(e.name);
        return names;
    }
    // The path a file of this name gets in the default Kit upload folder, where Upload places
    // requested files.
    std::string Kit(const std::string& name) const { return home.file("Upload/Kit/" + name); }

    test::TempDir home;
    EventLog log;
    test::ScriptedTransfer transfer{log};
    test::LoggedDialogs dialogs{log};
    Settings settings;
    SettingsProfile store{home.file("Cnfg_Pro.ini")};
    std::vector<std::string> published;
    std::unique_ptr<DeviceFilePage> page;
};

// ---- Creation, current row and the published path.

TEST_F(DeviceFilePageTest, EmptyFolderSettingIsSetToTheDefaultAndStartsTheBrowser) {
    // A non-empty song folder is set beforehand so the second Make can show that a setting which
    // is already set stays unchanged. The empty kit setting is filled with the default, and the
    // page starts with no current row (-1), publishing "".
    settings.songFolder = "/elsewhere/songs/";
    Make(FileKindId::Kit);
    EXPECT_EQ(settings.kitFolder, home.file("Upload/Kit/"));
    EXPECT_EQ(page->BrowseFolderPath(), home.file("Upload/Kit/"));
    EXPECT_EQ(page->CurrentIndex(), -1);
    EXPECT_THAT(published, ElementsAre(""));

    Make(FileKindId::Song);
    EXPECT_EQ(settings.songFolder, "/elsewhere/songs/");
    EXPECT_EQ(page->BrowseFolderPath(), "/elsewhere/songs/");
}

// Clearing `published` drops what the two Adds published. The five expected entries come from:
// click row 0, SelectionChanged, Shown, a click on row 7 (past the end, which publishes ""), and
// Clear.
TEST_F(DeviceFilePageTest, ClickPublishesTheRowsPathAndClearPublishesNone) {
    Make(FileKindId::Kit);
    const std::string a = AddLocal("a", "Kit001.kit");
    const std::string b = AddLocal("a", "Kit002.kit");
    published.clear();
    page->ClickLocalRow(0);
    EXPECT_EQ(page->CurrentIndex(), 0);
    page->SelectionChanged();
    page->Shown();
    page->ClickLocalRow(7);
    page->Clear();
    EXPECT_THAT(published, ElementsAre(a, a, a, "", ""));
    EXPECT_THAT(page->LocalList(), IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(b)) << "Clear touches no file";
}

// ---- Folder and Add.

TEST_F(DeviceFilePageTest, FolderAppendsTheKindsFilesNotYetListed) {
    // Only the two .kit files not yet listed are appended. The extension match ignores letter
    // case. .ptn, .kit.bak and a directory named Dir.kit are all skipped.
    Make(FileKindId::Kit);
    const std::string kept = AddLocal("scan", "Kit002.kit");
    home.write("scan/Kit001.kit", std::string("k"));
    home.write("scan/KIT003.KIT", std::string("k"));
    home.write("scan/Ptn001.ptn", std::string("p"));
    home.write("scan/Kit004.kit.bak", std::string("b"));
    std::filesystem::create_directories(home.file("scan/Dir.kit"));
    log.clear();
    published.clear();

    // The same dialogs fake answers the folder browser. Its answer here is the scan folder.
    dialogs.AnswerFile(home.file("scan/"));
    // Folder returns the row it selects, the last one. Here that is 2, which is not a count of
    // files added: the cancel test returns 1 with nothing added.
    EXPECT_EQ(page->Folder(), 2);
    EXPECT_THAT(log, ElementsAre("folder Please select a folder with kit files at " +
                                 home.file("Upload/Kit/")));
    // KIT003.KIT comes before Kit001.kit, which is byte order of the names ('I' sorts below 'i').
    EXPECT_THAT(LocalNames(), ElementsAre("Kit002.kit", "KIT003.KIT", "Kit001.kit"));
    EXPECT_EQ(page->LocalList()[0].path, kept);
    EXPECT_EQ(page->LocalList()[2].path, home.file("scan/Kit001.kit"));
    EXPECT_EQ(page->BrowseFolderPath(), home.file("scan/"));
    EXPECT_EQ(page->CurrentIndex(), 2);
    EXPECT_THAT(published, ElementsAre(home.file("scan/Kit001.kit")));

    // The same folder again adds nothing; the next browse starts there.
    dialogs.AnswerFile(home.file("scan/"));
    // Both files are already listed, so the list stays at three rows. The browser's title shows it
    // now starts in scan/.
    page->Folder();
    EXPECT_EQ(page->LocalList().size(), 3u);
    EXPECT_EQ(log.back(), "folder Please select a folder with kit files at " + home.file("scan/"));
}

// Cancelling the browser leaves the browse folder as it was. Folder still moves the current row
// from 0 to the last row and publishes that row's path.
TEST_F(DeviceFilePageTest, FolderCancelledKeepsTheBrowseFolderAndStillSelectsTheLastRow) {
    Make(FileKindId::Kit);
    AddLocal("a", "Kit001.kit");
    const std::string last = AddLocal("a", "Kit002.kit");
    page->ClickLocalRow(0);
    published.clear();
    dialogs.AnswerFile(std::nullopt);
    EXPECT_EQ(page->Folder(), 1);
    EXPECT_EQ(page->BrowseFolderPath(), home.file("Upload/Kit/"));
    EXPECT_EQ(page->CurrentIndex(), 1);
    EXPECT_THAT(published, ElementsAre(last));
}

// Only the first open dialog starts in the browse folder. The later opens pass an empty folder.
// The second Add offers a path already listed and is refused, and the cancelled third Add lists
// nothing. Add returns 0 each time, with one row in the list.
TEST_F(DeviceFilePageTest, AddUsesTheFilterStartsInTheBrowseFolderOnceAndRefusesListedPaths) {
    Make(FileKindId::Song);
    const std::string song = home.write("Song004.song", std::string("s"));
    dialogs.AnswerFile(song);
    EXPECT_EQ(page->Add(), 0);
    dialogs.AnswerFile(song);
    EXPECT_EQ(page->Add(), 0);
    dialogs.AnswerFile(std::nullopt);
    EXPECT_EQ(page->Add(), 0);
    EXPECT_THAT(log,
                ElementsAre("open file Song File(*.song)|*.song|| at " + home.file("Upload/Song/"),
                            "open file Song File(*.song)|*.song|| at ",
                            "open file Song File(*.song)|*.song|| at "));
    ASSERT_EQ(page->LocalList().size(), 1u);
    EXPECT_EQ(page->LocalList()[0].name, "Song004.song");
    EXPECT_EQ(page->LocalList()[0].path, song);
}

// Rows are unique by path, not by name, so the same name from two folders gives two rows.
TEST_F(DeviceFilePageTest, SameNameFromAnotherFolderIsListedTwice) {
    Make(FileKindId::Kit);
    AddLocal("a", "Kit060.kit");
    AddLocal("b", "Kit060.kit");
    EXPECT_THAT(LocalNames(), ElementsAre("Kit060.kit", "Kit060.kit"));
}

// ---- Delete.

struct DeleteCase {
    // 0-based row indexes in any order. Empty means nothing selected.
    std::vector<int> selected;
    std::vector<std::string> left;
    // The row expected to be current afterwards, and also Delete's return value.
    int select;
};

class DeleteRows : public DeviceFilePageTest, public testing::WithParamInterface<DeleteCase> {};

// Delete removes rows only; every file stays on disk. The new current row is the one above the
// lowest deleted index, not lower than 0, or -1 once the list is empty. It is published once.
TEST_P(DeleteRows, RemovesTheSelectedRowsAndSelectsTheRowAboveTheFirst) {
    Make(FileKindId::Kit);
    for (int i = 1; i <= 6; ++i) AddLocal("d", "Kit00" + std::to_string(i) + ".kit");
    published.clear();
    const int select = page->Delete(GetParam().selected);
    EXPECT_EQ(LocalNames(), GetParam().left);
    EXPECT_EQ(select, GetParam().select);
    EXPECT_EQ(page->CurrentIndex(), GetParam().select);
    EXPECT_THAT(published, ElementsAre(page->CurrentPath()));
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(std::filesystem::exists(home.file("d/Kit00" + std::to_string(i) + ".kit")));
}

// {4,2} matches {2,4}, so selection order does not matter. {0,5} would select the row above row 0
// and stays at 0. An empty selection deletes nothing and selects 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteRows,
    testing::Values(
        // Rows 3 and 5 (1-based) go; row 2 is selected.
        DeleteCase{{2, 4}, {"Kit001.kit", "Kit002.kit", "Kit004.kit", "Kit006.kit"}, 1},
        DeleteCase{{4, 2}, {"Kit001.kit", "Kit002.kit", "Kit004.kit", "Kit006.kit"}, 1},
        DeleteCase{{0, 5}, {"Kit002.kit", "Kit003.kit", "Kit004.kit", "Kit005.kit"}, 0},
        DeleteCase{
            {},
            {"Kit001.kit", "Kit002.kit", "Kit003.kit", "Kit004.kit", "Kit005.kit", "Kit006.kit"},
            0},
        DeleteCase{{0, 1, 2, 3, 4, 5}, {}, -1}));

// ---- Edit.

TEST_F(DeviceFilePageTest, EditHandsOverTheFirstSelectedPathOrShowsThePagesMessage) {
    // Edit takes the lowest selected index, not the first in the vector: {1,0} gives row 0's path.
    // With nothing selected it returns nullopt and shows the profile's edit message. The
    // Configuration page's message is empty, and no dialog appears.
    Make(FileKindId::Kit);
    AddLocal("e", "Kit001.kit");
    const std::string second = AddLocal("e", "Kit002.kit");
    EXPECT_EQ(page->Edit({1, 0}), home.file("e/Kit001.kit"));
    EXPECT_EQ(page->Edit({1}), second);
    EXPECT_EQ(page->Edit({}), std::nullopt);
    EXPECT_THAT(dialogs.Messages(), ElementsAre("Please select a kit to edit "));

    dialogs.Clear();
    Make(FileKindId::Configuration);
    EXPECT_EQ(page->Edit({}), std::nullopt);
    EXPECT_THAT(dialogs.Messages(), IsEmpty());
}

// Two rows of one name from different folders: the Kit page edits the upper one whichever is
// selected; the other pages edit the selected row's file (the Configuration page's Edit also
// makes it the key mapping that plays).
TEST_F(DeviceFilePageTest, EditOfTwoSameNamedRows) {
    // The middle row has a different name, so Edit({1}) shows that a row with a unique name always
    // yields its own file. ASSERT_NE makes sure the two same-named paths differ, so the check can
    // tell them apart.
    const std::pair<FileKindId, const char*> kinds[] = {
        {FileKindId::Kit, "Kit060.kit"},
        {FileKindId::Pattern, "Ptn060.ptn"},
        {FileKindId::Song, "Song060.song"},
        {FileKindId::Configuration, "Config002.map"}};
    for (const auto& [kind, name] : kinds) {
        SCOPED_TRACE(name);
        Make(kind);
        const std::string upper = AddLocal("a", name);
        const std::string other = AddLocal("b", "x-" + std::string(name));
        const std::string lower = AddLocal("c", name);
        ASSERT_NE(upper, lower);
        const bool kit = kind == FileKindId::Kit;
        EXPECT_EQ(page->Edit({2}), kit ? upper : lower);
        EXPECT_EQ(page->Edit({0}), upper);
        EXPECT_EQ(page->Edit({1}), other);
    }
}

// ---- Update.

TEST_F(DeviceFilePageTest, UpdateKeepsTheKindsNamesAsTheModuleSpellsThem) {
    // The device names and sizes are parallel lists paired by index. Only names ending in the
    // kind's dotted extension are kept, in any letter case and spelled as given. The bare "kit"
    // has no dot and is dropped. KIT005.KIT keeps its own size, "475 bytes".
    Make(FileKindId::Kit);
    transfer.names = {"Kit001.kit", "Ptn001.ptn",   "KIT005.KIT",
                      "kit",        "Song001.song", "Kit002.kit"};
    transfer.sizes = {"474 bytes", "1.00 K", "475 bytes", "1 bytes", "2 bytes", "476 bytes"};
    EXPECT_TRUE(page->Update());
    EXPECT_THAT(DeviceNames(), ElementsAre("Kit001.kit", "KIT005.KIT", "Kit002.kit"));
    EXPECT_EQ(page->DeviceList()[1].size, "475 bytes");

    // The transfer still returns the same listing. The Song page keeps only Song001.song from it.
    Make(FileKindId::Song);
    EXPECT_TRUE(page->Update());
    EXPECT_THAT(DeviceNames(), ElementsAre("Song001.song"));
}

// A failed listing makes Update return false. The list from the last successful Update stays, and
// a message with its caption is recorded.
TEST_F(DeviceFilePageTest, UpdateFailureKeepsTheDeviceList) {
    Make(FileKindId::Kit);
    transfer.names = {"Kit001.kit"};
    transfer.sizes = {"474 bytes"};
    ASSERT_TRUE(page->Update());
    transfer.listingFails = true;
    EXPECT_FALSE(page->Update());
    EXPECT_THAT(DeviceNames(), ElementsAre("Kit001.kit"));
    EXPECT_THAT(dialogs.Messages(), ElementsAre("Get file information failed "));
    EXPECT_EQ(dialogs.Details()[0].caption, "VELDO PRO VORER RODUVUDEZ");
}

// ---- Upload.

class UploadTest : public DeviceFilePageTest {
protected:
    // Every upload test starts from three kits on the device. The log is cleared so only the
    // upload's own entries are checked.
    void SetUp() override {
        Make(FileKindId::Kit);
        transfer.names = {"Kit001.kit", "Kit002.kit", "Kit003.kit"};
        transfer.sizes = {"474 bytes", "474 bytes", "474 bytes"};
        ASSERT_TRUE(page->Update());
        log.clear();
    }
    // The entry the transfer fake logs before each request, naming the folder the file will be
    // received into.
    std::string Receive() const { return "receive folder " + home.file("Upload/Kit/"); }
    // The overwrite question asked for an existing local file when isCoverOrg is off.
    std::string Question(const std::string& name) const {
        return "ask [Warning] The file is exist in " + Kit(name) +
               "\nDo you want to continue? \nIf you choose yes, then it will Cover the original "
               "one.";
    }
};

TEST_F(UploadTest, RequestsEachSelectedRowIntoTheFolderSettingAndListsIt) {
    // Rows are requested in ascending order whatever the selection order. The probe runs once
    // before anything else, and each request is preceded by its receive folder. A run that
    // completes returns 1. The received files are appended to the local list, but the current row
    // stays -1.
    EXPECT_EQ(page->Upload({2, 0}, settings), 1);
    EXPECT_THAT(log, ElementsAre("probe", Receive(), "request Kit001.kit", Receive(),
                                 "request Kit003.kit"));
    ASSERT_EQ(page->LocalList().size(), 2u);
    EXPECT_EQ(page->LocalList()[0].name, "Kit001.kit");
    EXPECT_EQ(page->LocalList()[0].path, Kit("Kit001.kit"));
    EXPECT_EQ(page->LocalList()[1].path, Kit("Kit003.kit"));
    EXPECT_EQ(page->CurrentIndex(), -1) << "Upload leaves the current row";
}

// The folder comes from the Settings argument of each call, not from the settings the page was
// built with.
TEST_F(UploadTest, ReadsTheFolderSettingAtEveryUpload) {
    std::filesystem::create_directories(home.file("other"));
    Settings changed = settings;
    changed.kitFolder = home.file("other/");
    page->Upload({0}, changed);
    EXPECT_THAT(
        log, ElementsAre("probe", "receive folder " + home.file("other/"), "request Kit001.kit"));
    EXPECT_EQ(page->LocalList()[0].path, home.file("other/Kit001.kit"));
}

// The file already exists, yet isCoverOrg skips the question and the request goes straight out.
TEST_F(UploadTest, ExistingFileIsOverwrittenWithoutAskingWhenCoverOrgIsSet) {
    home.write("Upload/Kit/Kit002.kit", std::string("old"));
    settings.isCoverOrg = true;
    page->Upload({1}, settings);
    EXPECT_THAT(log, ElementsAre("probe", Receive(), "request Kit002.kit"));
}

// Answers are used in order: no for Kit001, yes for Kit002. Every question is asked before any
// request, and the declined file keeps its old bytes.
TEST_F(UploadTest, AnsweringNoSkipsOnlyThatFile) {
    home.write("Upload/Kit/Kit001.kit", std::string("old"));
    home.write("Upload/Kit/Kit002.kit", std::string("old"));
    dialogs.AnswerYesNo(false);
    dialogs.AnswerYesNo(true);
    EXPECT_EQ(page->Upload({0, 1, 2}, settings), 1);
    EXPECT_THAT(log, ElementsAre("probe", Question("Kit001.kit"), Question("Kit002.kit"), Receive(),
                                 "request Kit002.kit", Receive(), "request Kit003.kit"));
    EXPECT_THAT(LocalNames(), ElementsAre("Kit002.kit", "Kit003.kit"));
    EXPECT_EQ(test::ReadBytes(Kit("Kit001.kit")), Bytes({'o', 'l', 'd'}));
}

// A failed request returns 0, shows a message with the name and stops: Kit003 is never requested.
// Kit001 arrived earlier and stays listed.
TEST_F(UploadTest, FailureStopsTheLoopAndKeepsWhatArrived) {
    transfer.failingRequests = {"Kit002.kit"};
    EXPECT_EQ(page->Upload({0, 1, 2}, settings), 0);
    EXPECT_THAT(log, ElementsAre("probe", Receive(), "request Kit001.kit", Receive(),
                                 "request Kit002.kit", "message Upload file failed: Kit002.kit"));
    EXPECT_THAT(LocalNames(), ElementsAre("Kit001.kit"));
}

// The added file sits in Upload/KIT, the received one in Upload/Kit. The paths differ only in
// letter case and count as already listed, so only Kit002 is appended. isCoverOrg avoids questions
// about the existing files.
TEST_F(UploadTest, AnAlreadyListedPathIsNotListedAgainWhateverItsLetterCase) {
    settings.isCoverOrg = true;
    const std::string upper = home.file("Upload/KIT/Kit001.kit");
    std::filesystem::create_directories(home.file("Upload/KIT"));
    home.write("Upload/KIT/Kit001.kit", std::string("x"));
    dialogs.AnswerFile(upper);
    page->Add();
    page->Upload({0, 1}, settings);
    ASSERT_EQ(page->LocalList().size(), 2u);
    EXPECT_EQ(page->LocalList()[0].path, upper);
    EXPECT_EQ(page->LocalList()[1].path, Kit("Kit002.kit"));
}

// Without a probe answer, Upload returns nullopt after the connect message. Nothing is requested
// or listed.
TEST_F(UploadTest, ModuleNotAnsweringShowsTheConnectMessageOnly) {
    transfer.answersProbe = false;
    EXPECT_EQ(page->Upload({0}, settings), std::nullopt);
    EXPECT_THAT(log, ElementsAre("probe", kConnect));
    EXPECT_THAT(page->LocalList(), IsEmpty());
}

// An empty selection is reported only after the probe, and Upload returns nullopt.
TEST_F(UploadTest, NothingSelectedIsToldAfterTheProbe) {
    EXPECT_EQ(page->Upload({}, settings), std::nullopt);
    EXPECT_THAT(log, ElementsAre("probe", "message No item be selected "));
}

// ---- Dnload.

struct DnloadCase {
    FileKindId kind;
    const char* folder;
    const char* name;
    // Dnload in this suite sends only row 0, so each case checks one file's name and number rules
    // alone.
    const char* message;  // "" when the file is sent
};

class DnloadOne : public DeviceFilePageTest, public testing::WithParamInterface<DnloadCase> {};

// Dnload returns the indexes of the rows it sent. Each sent file is appended to the device list
// with its name and a size text made from the local file size: 1023 gives "1023 bytes".
TEST_P(DnloadOne, SendsOrRefusesByNameAndNumber) {
    const auto& c = GetParam();
    Make(c.kind);
    const std::string path = AddLocal(c.folder, c.name, 1023);
    log.clear();
    const auto cleared = page->Dnload({0});
    if (std::string(c.message).empty()) {
        EXPECT_THAT(log, ElementsAre("probe", "send " + path));
        EXPECT_THAT(cleared, ElementsAre(0));
        ASSERT_EQ(page->DeviceList().size(), 1u);
        EXPECT_EQ(page->DeviceList()[0].name, c.name);
        EXPECT_EQ(page->DeviceList()[0].size, "1023 bytes");
    } else {
        EXPECT_THAT(log, ElementsAre("probe", "message " + std::string(c.message)));
        EXPECT_THAT(cleared, IsEmpty());
        EXPECT_THAT(page->DeviceList(), IsEmpty());
    }
}

// Kit and Pattern refuse 001 to 050 and accept up to 100. Configuration accepts only 002: 001 gets
// the protected message and 003 the format message. Song has no protected range, so 001 is sent.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DnloadOne,
    testing::Values(
        DnloadCase{FileKindId::Kit, "k", "Kit050.kit", "Kit file number[1,50] be protected"},
        DnloadCase{FileKindId::Kit, "k", "Kit051.kit", ""},
        DnloadCase{FileKindId::Pattern, "p", "Ptn050.ptn",
                   "Pattern file number[1,50] be protected"},
        DnloadCase{FileKindId::Pattern, "p", "Ptn100.ptn", ""},
        DnloadCase{FileKindId::Configuration, "m", "Config001.map",
                   "Configure file number must be 002 only"},
        DnloadCase{FileKindId::Configuration, "m", "Config003.map",
                   "The correct format of configure file name is: Configxxx.map \nxxx is the file "
                   "number and can be 002 only"},
        DnloadCase{FileKindId::Configuration, "m", "Config002.map", ""},
        DnloadCase{FileKindId::Song, "s", "Song001.song", ""}));

// The rules are checked for each file as the loop reaches it. Kit051 is sent before kit052 fails;
// its lowercase prefix does not match "Kit". Kit053 is then never sent. 1024 bytes is shown as
// "1.00 K".
TEST_F(DeviceFilePageTest, DnloadStopsAtARuleFailureAndSendsNothingAfterIt) {
    Make(FileKindId::Kit);
    const std::string first = AddLocal("k", "Kit051.kit", 1024);
    AddLocal("k", "kit052.kit");
    AddLocal("k", "Kit053.kit");
    log.clear();
    EXPECT_THAT(page->Dnload({0, 1, 2}), ElementsAre(0));
    EXPECT_THAT(log,
                ElementsAre("probe", "send " + first,
                            "message The correct format of kit file name is: Kitxxx.kit \nxxx is "
                            "the file number and can be 001 - 100"));
    ASSERT_EQ(page->DeviceList().size(), 1u);
    EXPECT_EQ(page->DeviceList()[0].name, "Kit051.kit");
    EXPECT_EQ(page->DeviceList()[0].size, "1.00 K");
}

// Rows go out in ascending order: a, then b. b fails, so the message names the file, not its path,
// and Kit063 is skipped. Only row 0 counts as sent.
TEST_F(DeviceFilePageTest, DnloadFailureStopsWithTheFilesName) {
    Make(FileKindId::Kit);
    const std::string a = AddLocal("k", "Kit061.kit");
    const std::string b = AddLocal("k", "Kit062.kit");
    AddLocal("k", "Kit063.kit");
    transfer.failingSends = {b};
    log.clear();
    EXPECT_THAT(page->Dnload({2, 1, 0}), ElementsAre(0));
    EXPECT_THAT(log, ElementsAre("probe", "send " + a, "send " + b,
                                 "message Download file failed: Kit062.kit"));
    EXPECT_THAT(DeviceNames(), ElementsAre("Kit061.kit"));
}

// The download is appended even though the device list already shows the name, so the list ends
// with two Kit061.kit rows.
TEST_F(DeviceFilePageTest, DnloadAppendsToTheDeviceListEvenWhenTheNameIsShown) {
    Make(FileKindId::Kit);
    transfer.names = {"Kit061.kit"};
    transfer.sizes = {"474 bytes"};
    page->Update();
    const std::string path = AddLocal("k", "Kit061.kit", 2);
    EXPECT_THAT(page->Dnload({0}), ElementsAre(0));
    EXPECT_THAT(DeviceNames(), ElementsAre("Kit061.kit", "Kit061.kit"));
    EXPECT_EQ(page->DeviceList()[1].size, "2 bytes");
}

// The same-name question comes before the probe. Answering no returns an empty result with only
// the question logged; yes probes and sends both rows.
TEST_F(DeviceFilePageTest, SameNamesAskBeforeAnythingIsSent) {
    Make(FileKindId::Kit);
    const std::string a = AddLocal("a", "Kit060.kit");
    const std::string b = AddLocal("b", "Kit060.kit");
    const std::string question =
        "ask [Warning] Some of the selected files are the same name\nDo you want to continue? ";
    log.clear();
    dialogs.AnswerYesNo(false);
    EXPECT_THAT(page->Dnload({0, 1}), IsEmpty());
    EXPECT_THAT(log, ElementsAre(question));

    log.clear();
    dialogs.AnswerYesNo(true);
    EXPECT_THAT(page->Dnload({0, 1}), ElementsAre(0, 1));
    EXPECT_THAT(log, ElementsAre(question, "probe", "send " + a, "send " + b));
}

// Neither case sends anything: a missing probe answer ends at the connect message, and an empty
// selection ends at its message after the probe.
TEST_F(DeviceFilePageTest, DnloadWithoutAnswerOrSelection) {
    Make(FileKindId::Kit);
    AddLocal("k", "Kit061.kit");
    log.clear();
    transfer.answersProbe = false;
    EXPECT_THAT(page->Dnload({0}), IsEmpty());
    EXPECT_THAT(log, ElementsAre("probe", kConnect));

    log.clear();
    transfer.answersProbe = true;
    EXPECT_THAT(page->Dnload({}), IsEmpty());
    EXPECT_THAT(log, ElementsAre("probe", "message No item be seleted "));
    EXPECT_THAT(transfer.sent, IsEmpty());
}

// ---- What the lists show.

TEST_F(DeviceFilePageTest, LocalRowsShowNumberNameAndSizeText) {
    // Numbers start at 1. Below 1024 bytes the size is shown in bytes. 1048576 is still shown in K
    // ("1024.00 K"), and only above it in M. A file removed after being added keeps its row with
    // an empty size.
    Make(FileKindId::Kit);
    AddLocal("z", "Kit001.kit", 1023);
    AddLocal("z", "Kit002.kit", 1024);
    AddLocal("z", "Kit003.kit", 1048576);
    AddLocal("z", "Kit004.kit", 1048577);
    const std::string gone = AddLocal("z", "Kit005.kit");
    std::filesystem::remove(gone);
    const auto rows = page->LocalRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_THAT(rows[0], ElementsAre("1", "Kit001.kit", "1023 bytes"));
    EXPECT_THAT(rows[1], ElementsAre("2", "Kit002.kit", "1.00 K"));
    EXPECT_THAT(rows[2], ElementsAre("3", "Kit003.kit", "1024.00 K"));
    EXPECT_THAT(rows[3], ElementsAre("4", "Kit004.kit", "1.00 M"));
    EXPECT_THAT(rows[4], ElementsAre("5", "Kit005.kit", ""));
}

// localThreshold is the largest row count that still uses the wide local columns, and
// deviceThreshold the same for the device list.
struct ColumnCase {
    FileKindId kind;
    int localThreshold;
    const char* localNarrowed;
    int deviceThreshold;  // 0: never narrows
};

class ColumnSets : public DeviceFilePageTest, public testing::WithParamInterface<ColumnCase> {};

// Exactly threshold rows keep the wide set, and one more row narrows it. Names are the profile's
// prefix plus a number from 100 up, so each row is distinct.
TEST_P(ColumnSets, NarrowWhenTheRowsExceedThePagesThreshold) {
    const auto& c = GetParam();
    const auto& profile = ProfileFor(c.kind);
    Make(c.kind);
    const std::string prefix(profile.kind->modulePrefix);
    const std::string ext(profile.kind->extension);
    for (int i = 0; i < c.localThreshold; ++i)
        AddLocal("c", prefix + std::to_string(100 + i) + "." + ext);
    EXPECT_EQ(page->LocalColumns(), "No,50;File Name,150;File Size,106");
    AddLocal("c", prefix + "999." + ext);
    EXPECT_EQ(page->LocalColumns(), c.localNarrowed);

    // Configuration has no device threshold, so 30 rows are used to show that its remark columns
    // stay as they are past any count the other kinds use.
    const int count = c.deviceThreshold ? c.deviceThreshold : 30;
    for (int i = 0; i < count; ++i) {
        transfer.names.push_back(prefix + std::to_string(100 + i) + "." + ext);
        transfer.sizes.push_back("1 bytes");
    }
    page->Update();
    const std::string wide = c.deviceThreshold ? "No,50;File Name,150;File Size,106"
                                               : "No,50;File Name,110;File Size,76;Remark,70";
    EXPECT_EQ(page->DeviceColumns(), wide);
    transfer.names.push_back(prefix + "999." + ext);
    transfer.sizes.push_back("1 bytes");
    page->Update();
    const std::string narrowed = c.deviceThreshold ? "No,50;File Name,150;File Size,100" : wide;
    EXPECT_EQ(page->DeviceColumns(), narrowed);
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, ColumnSets,
    testing::Values(ColumnCase{FileKindId::Kit, 11, "No,50;File Name,150;File Size,89", 12},
                    ColumnCase{FileKindId::Pattern, 9, "No,50;File Name,150;File Size,89", 9},
                    ColumnCase{FileKindId::Song, 10, "No,50;File Name,150;File Size,89", 12},
                    ColumnCase{FileKindId::Configuration, 10, "No,50;File Name,150;File Size,101",
                               0}));

// Only the Configuration page adds a fourth cell: "default" for Config001.map and "user" for
// Config002.map. Kit rows have three cells.
TEST_F(DeviceFilePageTest, ConfigurationDeviceRowsCarryTheRemark) {
    Make(FileKindId::Configuration);
    transfer.names = {"Config001.map", "Config002.map"};
    transfer.sizes = {"30 bytes", "31 bytes"};
    page->Update();
    const auto rows = page->DeviceRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_THAT(rows[0], ElementsAre("1", "Config001.map", "30 bytes", "default"));
    EXPECT_THAT(rows[1], ElementsAre("2", "Config002.map", "31 bytes", "user"));

    Make(FileKindId::Kit);
    transfer.names = {"Kit001.kit"};
    transfer.sizes = {"474 bytes"};
    page->Update();
    EXPECT_THAT(page->DeviceRows()[0], ElementsAre("1", "Kit001.kit", "474 bytes"));
}

// ---- Remembered lists.

TEST_F(DeviceFilePageTest, RememberedListRoundTripsThroughTheSettingsFile) {
    // WriteRememberedFiles stores the paths in list order under the keys "1", "2" and "3".
    Make(FileKindId::Configuration);
    const std::string a = AddLocal("r", "Config002.map");
    const std::string b = AddLocal("q", "Config001.map");
    const std::string c = AddLocal("r", "Config005.map");
    // At exit the page's list goes into its section (settings/WriteSettingsAtExit).
    ASSERT_TRUE(WriteRememberedFiles(store, "Key Configuration", page->LocalPaths()));
    EXPECT_EQ(store.GetKeyNames("Key Configuration"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(store.GetString("Key Configuration", "1", ""), a);
    EXPECT_EQ(store.GetString("Key Configuration", "2", ""), b);
    EXPECT_EQ(store.GetString("Key Configuration", "3", ""), c);

    std::filesystem::remove(b);
    published.clear();
    // The new page restores the list without setting a flag, so the default Settings already allow
    // it for Configuration. The removed file b is skipped. The last restored row becomes current
    // and is published once.
    Make(FileKindId::Configuration);
    EXPECT_THAT(LocalNames(), ElementsAre("Config002.map", "Config005.map"));
    EXPECT_EQ(page->LocalList()[1].path, c);
    EXPECT_EQ(page->CurrentIndex(), 1);
    EXPECT_THAT(published, ElementsAre(c));
    EXPECT_THAT(page->LocalPaths(), ElementsAre(a, c));
}

// The entry is written straight into the Kit section, so only isRemKitFiles decides whether the
// page restores it.
TEST_F(DeviceFilePageTest, TheListIsNotRestoredWithoutTheFlag) {
    const std::string path = home.write("Kit001.kit", std::string("k"));
    ASSERT_TRUE(store.WriteString("Kit", "1", path.c_str()));
    settings.isRemKitFiles = false;
    Make(FileKindId::Kit);
    EXPECT_THAT(page->LocalList(), IsEmpty());
    settings.isRemKitFiles = true;
    Make(FileKindId::Kit);
    EXPECT_THAT(LocalNames(), ElementsAre("Kit001.kit"));
}

}  // namespace
}  // namespace veldo
