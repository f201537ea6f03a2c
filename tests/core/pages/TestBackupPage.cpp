/*
 * Tests BackupPage, which lists the module's files through FileTransfer, filters them by display
 * index and uploads the selected rows into a save folder, marking each row "Yes" or "No". The
 * fixture builds a temporary home with a Backup folder, a six-file listing and a page wired to the
 * scripted transfer, logged dialogs and a settings file. Its callbacks turn row changes and
 * progress into strings. Transfer and dialogs write one log, so expectations on it check the order
 * of probes, folder settings, requests and messages. The state colour's contrast is tested too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "LoggedDialogs.h"
#include "ScriptedTransfer.h"
#include "TempDir.h"
#include "pages/BackupPage.h"

namespace veldo {
namespace {

using test::EventLog;
using testing::ElementsAre;
using testing::IsEmpty;

// The text must match exactly, trailing space included; "message " is the prefix LoggedDialogs
// writes.
constexpr char kConnect[] =
    "message Connect to the target device failed\nMake sure the midi in port and midi out port "
    "are both USB device ";

class BackupPageTest : public testing::Test {
protected:
    BackupPageTest() {
        // The default save folder must exist, or the page would treat it as missing.
        std::filesystem::create_directories(home.file("Backup"));
        transfer.names = {"Ptn001.ptn", "Kit001.kit",    "Song001.song",
                          "Kit002.kit", "Config001.map", "Data001.bin"};
        transfer.sizes = {"1.00 K", "474 bytes", "2 bytes", "475 bytes", "30 bytes", "9 bytes"};
        // Every test starts with a page; a test that changes the store calls Make again to reload
        // it.
        Make();
    }

    // Replacing the page drops the old callbacks; a row change is written as "row state", plus "
    // sel" while the row is selected.
    BackupPage& Make() {
        page = std::make_unique<BackupPage>(transfer, dialogs, store, home.path());
        page->SetRowChanged([this](int row, const BackupRow& value) {
            changes.push_back(std::to_string(row) + " " + value.state +
                              (value.selected ? " sel" : ""));
        });
        page->SetProgressChanged([this](int position, int maximum) {
            progress.push_back(std::to_string(position) + "/" + std::to_string(maximum));
        });
        return *page;
    }

    // The pointer to member picks which BackupRow string forms the column.
    std::vector<std::string> Column(std::string BackupRow::*field) const {
        std::vector<std::string> cells;
        for (const auto& row : page->Rows()) cells.push_back(row.*field);
        return cells;
    }
    std::vector<std::string> Names() const { return Column(&BackupRow::name); }
    std::vector<std::string> States() const { return Column(&BackupRow::state); }
    std::string Saved(const std::string& name) const { return home.file("Backup/" + name); }
    // The page's question text, wording included, must match character for character.
    std::string Question(const std::string& name) const {
        return "ask [Warning] The file is exist in " + Saved(name) +
               "\nDo you want to continue? \nIf you choose yes, then it will Cover the original "
               "one.";
    }
    // The page sets the receive folder before each request, so this entry precedes every "request"
    // in the log.
    std::string Receive() const { return "receive folder " + home.file("Backup/"); }

    test::TempDir home;
    EventLog log;
    test::ScriptedTransfer transfer{log};
    test::LoggedDialogs dialogs{log};
    Settings settings;
    // The settings file lives in the temporary home, so no test touches real settings.
    SettingsProfile store{home.file("Cnfg_Pro.ini")};
    std::unique_ptr<BackupPage> page;
    std::vector<std::string> changes;
    std::vector<std::string> progress;
};

// ---- Filters, Get Info and Display.

TEST(BackupFilters, FollowTheDisplayIndex) {
    // Index 0 means every file and 1 to 5 one kind each; anything outside gives "".
    EXPECT_EQ(BackupFilterFor(0), "*");
    EXPECT_EQ(BackupFilterFor(1), "ptn");
    EXPECT_EQ(BackupFilterFor(2), "kit");
    EXPECT_EQ(BackupFilterFor(3), "song");
    EXPECT_EQ(BackupFilterFor(4), "map");
    EXPECT_EQ(BackupFilterFor(5), "bin");
    EXPECT_EQ(BackupFilterFor(6), "");
    EXPECT_EQ(BackupFilterFor(-1), "");
    EXPECT_EQ(kBackupDisplayItems[4], "Configure Files");
}

struct DisplayCase {
    int index;
    std::vector<std::string> names;
    std::vector<std::string> indexes;
};

class Display : public BackupPageTest, public testing::WithParamInterface<DisplayCase> {};

// The Index column keeps each file's place in the full listing, not its place in the filtered
// rows.
TEST_P(Display, ShowsTheKindWithItsPlaceInTheWholeList) {
    page->SetDisplayIndex(GetParam().index);
    ASSERT_TRUE(page->GetInfo());
    EXPECT_EQ(Names(), GetParam().names);
    EXPECT_EQ(Column(&BackupRow::index), GetParam().indexes);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, Display,
    testing::Values(DisplayCase{0,
                                {"Ptn001.ptn", "Kit001.kit", "Song001.song", "Kit002.kit",
                                 "Config001.map", "Data001.bin"},
                                {"1", "2", "3", "4", "5", "6"}},
                    DisplayCase{1, {"Ptn001.ptn"}, {"1"}},
                    // A pattern first and a kit second: the kit shows with Index 2.
                    DisplayCase{2, {"Kit001.kit", "Kit002.kit"}, {"2", "4"}},
                    DisplayCase{3, {"Song001.song"}, {"3"}},
                    DisplayCase{4, {"Config001.map"}, {"5"}},
                    DisplayCase{5, {"Data001.bin"}, {"6"}}, DisplayCase{9, {}, {}}));

// After the first dot, "Kit004.old.kit" has "old.kit", which does not match, and "Kit005" has no
// dot; "KIT003.KIT" lowercases to "kit".
TEST_F(BackupPageTest, FilterComparesThePartAfterTheFirstDotInLowerCase) {
    transfer.names = {"KIT003.KIT", "Kit004.old.kit", "Kit005"};
    transfer.sizes = {"1 bytes", "2 bytes", "3 bytes"};
    page->SetDisplayIndex(2);
    page->GetInfo();
    EXPECT_THAT(Names(), ElementsAre("KIT003.KIT"));
    EXPECT_THAT(Column(&BackupRow::size), ElementsAre("1 bytes"));
}

TEST_F(BackupPageTest, DisplayChangeRefiltersWithoutATransfer) {
    page->SetDisplayIndex(3);
    EXPECT_THAT(page->Rows(), IsEmpty()) << "no Get Info yet";
    page->GetInfo();
    page->SetDisplayIndex(2);
    EXPECT_THAT(Names(), ElementsAre("Kit001.kit", "Kit002.kit"));
    page->SetDisplayIndex(0);
    EXPECT_EQ(page->Rows().size(), 6u);
    // A single "list" shows that refiltering uses the listing already fetched.
    EXPECT_THAT(log, ElementsAre("list"));
}

// A failed listing keeps the earlier rows and still sets the done flag; a fresh page whose first
// listing fails has no rows but is done.
TEST_F(BackupPageTest, GetInfoFailureKeepsTheListAndIsStillCountedAsDone) {
    page->GetInfo();
    transfer.listingFails = true;
    EXPECT_FALSE(page->GetInfo());
    EXPECT_EQ(page->Rows().size(), 6u);
    EXPECT_THAT(dialogs.Messages(), ElementsAre("Get file information failed "));
    EXPECT_TRUE(page->GetInfoDone());

    Make();
    EXPECT_FALSE(page->GetInfo());
    EXPECT_TRUE(page->GetInfoDone());
    EXPECT_THAT(page->Rows(), IsEmpty());
}

// ---- Settings.

TEST_F(BackupPageTest, MissingStoredFolderIsReplacedByTheDefaultAndWrittenBack) {
    // A stored folder that does not exist on disk.
    store.WriteString("Backup", "SaveFolder", home.file("gone/").c_str());
    Make();
    EXPECT_EQ(page->SaveFolder(), home.file("Backup/"));
    EXPECT_EQ(store.GetString("Backup", "SaveFolder", ""), home.file("Backup/"));
    EXPECT_FALSE(page->IsCustom());
    EXPECT_EQ(page->DisplayIndex(), 0);
}

TEST_F(BackupPageTest, SettingsRoundTrip) {
    std::filesystem::create_directories(home.file("mine"));
    store.WriteString("Backup", "SaveFolder", home.file("mine/").c_str());
    store.WriteString("Backup", "IsCustom", "yes");
    store.WriteString("Backup", "DisplayIndex", "3");
    Make();
    EXPECT_EQ(page->SaveFolder(), home.file("mine/"));
    EXPECT_TRUE(page->IsCustom());
    EXPECT_EQ(page->DisplayIndex(), 3);
    EXPECT_EQ(page->Filter(), "song");

    page->ToggleCustom();
    page->SetDisplayIndex(4);
    page->SetSaveFolder("");
    // What the exit writes (settings/WriteSettingsAtExit puts the default for an empty folder).
    EXPECT_FALSE(page->IsCustom());
    EXPECT_EQ(page->DisplayIndex(), 4);
    EXPECT_EQ(page->SaveFolder(), "");
}

// ---- Save folder.

TEST_F(BackupPageTest, BrowseWorksOnlyWithTheCustomFolderFlag) {
    // The chosen path gains a trailing '/'.
    dialogs.AnswerFile(home.file("chosen"));
    // Without the custom flag no dialog opens at all, so the log stays empty.
    EXPECT_FALSE(page->BrowseSaveFolder());
    EXPECT_THAT(log, IsEmpty());

    page->SetCustom(true);
    EXPECT_TRUE(page->BrowseSaveFolder());
    EXPECT_EQ(page->SaveFolder(), home.file("chosen/"));
    EXPECT_THAT(log, ElementsAre("folder Please select a folder to save uploaded files at " +
                                 home.file("Backup/")));

    // Cancelling the dialog keeps the earlier folder.
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(page->BrowseSaveFolder());
    EXPECT_EQ(page->SaveFolder(), home.file("chosen/"));
}

// ---- Selection.

TEST_F(BackupPageTest, TickingAllOnAnEmptyListIsRefused) {
    EXPECT_FALSE(page->SetAll(true));
    EXPECT_FALSE(page->AllTicked());
    EXPECT_THAT(dialogs.Messages(), ElementsAre("No item in list box "));
}

TEST_F(BackupPageTest, AllSelectsAndDeselectsEveryRow) {
    page->GetInfo();
    // SetAll(true) selects every row whatever was selected; SetAll's return follows the tick state
    // that results.
    page->SetSelection({1});
    EXPECT_TRUE(page->SetAll(true));
    EXPECT_THAT(page->SelectedRows(), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_FALSE(page->SetAll(false));
    EXPECT_THAT(page->SelectedRows(), IsEmpty());
}

TEST_F(BackupPageTest, ClickWhileAllIsTickedLeavesExactlyThatRow) {
    page->GetInfo();
    page->SetAll(true);
    // A click under All drops All and keeps only the clicked row.
    page->ListClicked({3});
    EXPECT_FALSE(page->AllTicked());
    EXPECT_THAT(page->SelectedRows(), ElementsAre(3));

    // Without All a click is only a selection.
    page->ListClicked({1, 2});
    EXPECT_THAT(page->SelectedRows(), ElementsAre(1, 2));
}

// ---- Upload runs.

TEST_F(BackupPageTest, RunRequestsTheSelectedRowsAndMarksThemYes) {
    page->GetInfo();
    // Rows 1 and 3 are Kit001.kit and Kit002.kit.
    page->SetSelection({1, 3});
    log.clear();
    page->Upload(settings);
    // The probe comes once; the receive folder is set again before each request.
    EXPECT_THAT(log, ElementsAre("probe", Receive(), "request Kit001.kit", Receive(),
                                 "request Kit002.kit"));
    EXPECT_THAT(States(), ElementsAre("", "Yes", "", "Yes", "", ""));
    EXPECT_THAT(page->SelectedRows(), IsEmpty());
    // Each uploaded row changes twice: marked while still selected, then unselected.
    EXPECT_THAT(changes, ElementsAre("1 Yes sel", "1 Yes", "3 Yes sel", "3 Yes"));
    // Progress starts at 0/2, steps once per file and goes back to 0/2 at the end.
    EXPECT_THAT(progress, ElementsAre("0/2", "1/2", "2/2", "0/2"));
    EXPECT_EQ(page->ProgressPosition(), 0);
    EXPECT_TRUE(std::filesystem::exists(Saved("Kit002.kit")));
}

TEST(BackupStateColourTest, ContrastRatioFollowsTheGuidelinesFormula) {
    struct Case {
        Rgb a;
        Rgb b;
        double ratio;
    };
    // Argument order does not matter; black on white gives (1 + 0.05) / (0 + 0.05) = 21, and equal
    // colours give 1.
    const Case cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},
        {{255, 255, 255}, {0, 0, 0}, 21.0},  // either order
        {{119, 119, 119}, {255, 255, 255}, 4.48},
        {{0, 255, 0}, {255, 255, 255}, 1.37},  // the pure green "No" once drawn
        {{90, 100, 110}, {90, 100, 110}, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << int{c.a.r} << "," << int{c.a.g};
}

TEST(BackupStateColourTest, TheNoCellIsReadableOnTheListsLightRows) {
    // White rows and the light grey of every other row.
    for (const Rgb row : {Rgb{255, 255, 255}, Rgb{245, 245, 245}, Rgb{233, 231, 227}})
        EXPECT_GE(ContrastRatio(kBackupFailedStateColour, row), 4.5) << int{row.r};
}

TEST_F(BackupPageTest, FailureOnTheSecondOfThreeEndsTheRun) {
    page->GetInfo();
    // Rows 0 to 2 are Ptn001.ptn, Kit001.kit and Song001.song.
    page->SetSelection({0, 1, 2});
    transfer.failingRequests = {"Kit001.kit"};
    log.clear();
    page->Upload(settings);
    EXPECT_THAT(log, ElementsAre("probe", Receive(), "request Ptn001.ptn", Receive(),
                                 "request Kit001.kit", "message Upload file failed: Kit001.kit"));
    EXPECT_THAT(States(), ElementsAre("Yes", "No", "", "", "", ""));
    EXPECT_EQ(StateTextColour(page->Rows()[1]), kBackupFailedStateColour);
    EXPECT_EQ(StateTextColour(page->Rows()[0]), std::nullopt);
    // The failed row and the one never tried stay selected.
    EXPECT_THAT(page->SelectedRows(), ElementsAre(1, 2));
    // Only the first file advances progress before the reset to 0/3.
    EXPECT_THAT(progress, ElementsAre("0/3", "1/3", "0/3"));
    EXPECT_EQ(page->ProgressPosition(), 0);
}

TEST_F(BackupPageTest, AnsweringNoLeavesTheStateEmptyAndGoesOn) {
    // Files already in the save folder make the page ask before overwriting.
    home.write("Backup/Kit001.kit", std::string("old"));
    home.write("Backup/Kit002.kit", std::string("old"));
    page->SetDisplayIndex(2);
    page->GetInfo();
    page->SetSelection({0, 1});
    // Answers are used in order: no for Kit001.kit, yes for Kit002.kit.
    dialogs.AnswerYesNo(false);
    dialogs.AnswerYesNo(true);
    log.clear();
    page->Upload(settings);
    // Both questions are asked before any folder is set or file requested.
    EXPECT_THAT(log, ElementsAre("probe", Question("Kit001.kit"), Question("Kit002.kit"), Receive(),
                                 "request Kit002.kit"));
    EXPECT_THAT(States(), ElementsAre("", "Yes"));
    // The declined file still counts toward the position, so the one request moves it from 0 to 2.
    EXPECT_THAT(progress, ElementsAre("0/2", "2/2", "0/2"));
    EXPECT_EQ(test::ReadBytes(Saved("Kit001.kit")), Bytes({'o', 'l', 'd'}));
}

TEST_F(BackupPageTest, CoverOrgOverwritesWithoutAsking) {
    home.write("Backup/Kit001.kit", std::string("old"));
    // With isCoverOrg set the page overwrites without asking.
    settings.isCoverOrg = true;
    page->SetDisplayIndex(2);
    page->GetInfo();
    page->SetSelection({0});
    log.clear();
    page->Upload(settings);
    EXPECT_THAT(log, ElementsAre("probe", Receive(), "request Kit001.kit"));
}

TEST_F(BackupPageTest, DisconnectedModuleTransfersNothingAndLeavesTheStates) {
    page->GetInfo();
    page->SetSelection({0, 1});
    transfer.failingRequests = {"Kit001.kit"};
    page->Upload(settings);
    ASSERT_THAT(States(), ElementsAre("Yes", "No", "", "", "", ""));
    page->SetSelection({2});
    transfer.answersProbe = false;
    log.clear();
    changes.clear();
    page->Upload(settings);
    // A failed probe ends the run after the connect message, before the states are cleared, so no
    // row changes.
    EXPECT_THAT(log, ElementsAre("probe", kConnect));
    EXPECT_THAT(States(), ElementsAre("Yes", "No", "", "", "", ""));
    EXPECT_THAT(changes, IsEmpty());
}

TEST_F(BackupPageTest, ANewRunClearsTheStatesFirst) {
    page->GetInfo();
    page->SetSelection({0, 1});
    transfer.failingRequests = {"Kit001.kit"};
    page->Upload(settings);
    transfer.failingRequests.clear();
    page->SetSelection({2});
    changes.clear();
    page->Upload(settings);
    EXPECT_THAT(States(), ElementsAre("", "", "Yes", "", "", ""));
    // "0 " and "1 " are the earlier Yes and No being cleared before the new run starts.
    EXPECT_THAT(changes, ElementsAre("0 ", "1 ", "2 Yes sel", "2 Yes"));
}

struct EarlyEndCase {
    const char* what;
    bool getInfo;
    bool emptyList;
    bool emptyFolder;
    std::vector<std::string> log;
};

class EarlyEnd : public BackupPageTest, public testing::WithParamInterface<EarlyEndCase> {};

TEST_P(EarlyEnd, ShowsItsMessageAndRequestsNothing) {
    const auto& c = GetParam();
    // The comma operator clears both the names and the sizes.
    if (c.emptyList) transfer.names.clear(), transfer.sizes.clear();
    if (c.getInfo) page->GetInfo();
    if (c.emptyFolder) page->SetSaveFolder("");
    log.clear();
    page->Upload(settings);
    EXPECT_EQ(log, c.log) << c.what;
    EXPECT_THAT(transfer.requested, IsEmpty());
}

// The first two cases end before the probe; an empty list and an empty selection probe first and
// then show the same message.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyEnd,
    testing::Values(
        EarlyEndCase{
            "no Get Info", false, false, false, {"message Press <Get Info> button first "}},
        EarlyEndCase{"empty save folder",
                     true,
                     false,
                     true,
                     {"message Please select a folder to save uploaded files "}},
        EarlyEndCase{"empty list", true, true, false, {"probe", "message No item be seleted "}},
        EarlyEndCase{
            "nothing selected", true, false, false, {"probe", "message No item be seleted "}}));

TEST_F(BackupPageTest, AllIsUntickedAfterTheRun) {
    page->SetDisplayIndex(2);
    page->GetInfo();
    page->SetAll(true);
    // The last row fails, yet All is still unticked at the end of the run.
    transfer.failingRequests = {"Kit002.kit"};
    page->Upload(settings);
    EXPECT_FALSE(page->AllTicked());
    EXPECT_THAT(page->SelectedRows(), IsEmpty());
    EXPECT_THAT(States(), ElementsAre("Yes", "No"));
    EXPECT_THAT(changes, ElementsAre("0 Yes sel", "0 Yes", "1 No sel", "1 No"));
}

TEST_F(BackupPageTest, LongModuleNamesAreRequestedWhole) {
    // 60 'K's plus ".kit" make 64 characters, which must reach the transfer uncut.
    const std::string longName = std::string(60, 'K') + ".kit";
    transfer.names = {longName};
    transfer.sizes = {"1 bytes"};
    page->GetInfo();
    page->SetSelection({0});
    page->Upload(settings);
    EXPECT_THAT(transfer.requested, ElementsAre(longName));
}

}  // namespace
}  // namespace veldo
