// The scripted dialogs every other test leans on cannot pass by accident: a question nobody
// scripted fails the test, and so does an answer the test scripted and nothing asked for.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "ScriptedDialogs.h"

namespace veldo {
namespace {

// One question that a test forgot to script. ask poses it and returns whether the cautious answer
// came back, and failure is the text the reported failure must contain.
struct UnscriptedCase {
    const char* name;
    std::function<bool(test::ScriptedDialogs&)> ask;  // true when the answer is the cautious one
    const char* failure;
};

class UnscriptedQuestion : public testing::TestWithParam<UnscriptedCase> {};

TEST_P(UnscriptedQuestion, FailsTheTestAndIsAnsweredCautiously) {
    test::ScriptedDialogs dialogs;
    bool cautious = false;
    // EXPECT_NONFATAL_FAILURE expects exactly one nonfatal failure whose message contains the
    // given text. The assignment inside it keeps the answer for the next check.
    EXPECT_NONFATAL_FAILURE(cautious = GetParam().ask(dialogs), GetParam().failure);
    EXPECT_TRUE(cautious);
}

// Each case becomes a test of its own, named after its name field by the lambda given as the last
// argument.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, UnscriptedQuestion,
    testing::Values(
        UnscriptedCase{"YesNo", [](test::ScriptedDialogs& d) { return !d.AskYesNo("Go on?", ""); },
                       "unscripted Yes/No question: \"Go on?\""},
        UnscriptedCase{"SaveChanges",
                       [](test::ScriptedDialogs& d) {
                           // For save-changes the cautious answer is Cancel, not Save or Discard.
                           // For the file and folder choosers it is no choice at all.
                           return d.AskSaveChanges("Save changes to Kit051.kit?", "") ==
                                  SaveChoice::Cancel;
                       },
                       "unscripted save-changes question: \"Save changes to Kit051.kit?\""},
        UnscriptedCase{"OpenFile",
                       [](test::ScriptedDialogs& d) { return !d.ChooseOpenFile("Kit(*.kit)", ""); },
                       "unscripted open-file dialog: \"Kit(*.kit)\""},
        UnscriptedCase{"SaveFile",
                       [](test::ScriptedDialogs& d) { return !d.ChooseSaveFile("Kit(*.kit)", ""); },
                       "unscripted save-file dialog: \"Kit(*.kit)\""},
        UnscriptedCase{"Folder",
                       [](test::ScriptedDialogs& d) { return !d.ChooseFolder("Select", "/"); },
                       "unscripted folder browser: \"Select\""}),
    [](const testing::TestParamInfo<UnscriptedCase>& c) { return std::string(c.param.name); });

TEST(ScriptedDialogs, AQuestionOnAnotherThreadFailsTheTestToo) {
    test::ScriptedDialogs dialogs;
    // The ON_ALL_THREADS form also catches failures reported on other threads. The thread is
    // joined inside the check, so its failure arrives before the check ends.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        std::thread([&] { dialogs.AskYesNo("Overwrite?", ""); }).join(),
        "unscripted Yes/No question: \"Overwrite?\"");
}

TEST(ScriptedDialogs, ScriptedAnswersComeInOrderThenTheDefaultSetByTheTest) {
    test::ScriptedDialogs dialogs;
    dialogs.AnswerYesNo(false);
    // The one scripted Yes/No answer serves the first question, and every later question gets this
    // default.
    dialogs.SetDefaultAnswer(true);
    dialogs.AnswerSaveChanges(SaveChoice::Save);
    dialogs.AnswerFile("/a.kit");
    // The open, save and folder choosers share one queue of file answers: "/a.kit" goes to the
    // open dialog, then the cancel goes to the folder browser.
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(dialogs.AskYesNo("one", ""));
    EXPECT_TRUE(dialogs.AskYesNo("two", ""));
    EXPECT_TRUE(dialogs.AskYesNo("three", ""));
    EXPECT_EQ(dialogs.AskSaveChanges("save?", ""), SaveChoice::Save);
    EXPECT_EQ(dialogs.ChooseOpenFile("", ""), std::optional<std::string>("/a.kit"));
    EXPECT_EQ(dialogs.ChooseFolder("", ""), std::nullopt);
    // Questions records the Yes/No texts, including those answered by the default, while save
    // questions are kept in a list of their own.
    EXPECT_EQ(dialogs.Questions(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(dialogs.SaveQuestions(), std::vector<std::string>{"save?"});
    dialogs.Verify();  // everything was used: no failure
}

TEST(ScriptedDialogs, VerifyFailsForEveryAnswerNothingAskedFor) {
    test::ScriptedDialogs dialogs;
    dialogs.AnswerYesNo(true);
    dialogs.AnswerYesNo(false);
    // This uses up the first scripted answer, leaving No, Discard and "/b.kit" unused.
    EXPECT_TRUE(dialogs.AskYesNo("first", ""));
    dialogs.AnswerSaveChanges(SaveChoice::Discard);
    dialogs.AnswerFile("/b.kit");
    testing::TestPartResultArray failures;
    {
        // Failures are captured into the array, so the test can count and read them instead of
        // failing.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        dialogs.Verify();
        dialogs.Verify();  // reported once
    }
    // Each a failure of its own, as ADD_FAILURE words it.
    ASSERT_EQ(failures.size(), 3);
    // Yes/No answers show as words and file answers as quoted paths.
    EXPECT_STREQ(failures.GetTestPartResult(0).message(),
                 "Failed\nscripted Yes/No answer No was never asked for");
    EXPECT_STREQ(failures.GetTestPartResult(1).message(),
                 "Failed\nscripted save-changes answer Discard was never asked for");
    EXPECT_STREQ(failures.GetTestPartResult(2).message(),
                 "Failed\nscripted file answer \"/b.kit\" was never asked for");
}

TEST(ScriptedDialogs, DialogsLeftWithAnUnusedAnswerFailTheTestWhenDestroyed) {
    // Verify is never called here: the destructor reports the leftover cancel, which is shown as
    // "(cancel)".
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedDialogs dialogs;
            dialogs.AnswerFile(std::nullopt);
        },
        "scripted file answer \"(cancel)\" was never asked for");
}

}  // namespace
}  // namespace veldo
