#pragma once
// The user-dialog seam for tests: records every text shown or asked, in order, and answers
// questions and file dialogs from a script the test sets up. Safe to use from several threads
// (the engine raises its messages on its receive thread).
//
// It cannot pass by accident: a question or file dialog the script has no answer for (and no
// default the test set) fails the running test, and so does a scripted answer still unused when
// the dialogs are verified (by Verify, or at the latest when they are destroyed).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/UserDialogs.h"

namespace veldo::test {

// How the support library fails the running test. Each test framework's program sets it: the
// GoogleTest programs link ScriptedDialogsGTest.cpp, the Qt Test programs include
// ScriptedDialogsQt.h. Until one is set a fault is printed and the program aborts. Safe to call
// from any thread.
using TestFailureHook = void (*)(const std::string& what);
// Returns the hook it replaces.
TestFailureHook SetTestFailureHook(TestFailureHook hook);
void FailTest(const std::string& what);

class ScriptedDialogs : public UserDialogs {
public:
    struct Shown {
        std::string text;
        MessageKind kind;
        std::string caption;
        bool queued = false;  // raised through QueueMessage
    };

    ScriptedDialogs() = default;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    // Verifies, unless that was done.
    ~ScriptedDialogs() override;

    void ShowMessage(std::string_view text, MessageKind kind, std::string_view caption) override;
    // Recorded at once; nobody waits for a queued message, held or not.
    void QueueMessage(std::string_view text, MessageKind kind) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    std::optional<std::string> ChooseOpenFile(std::string_view filter,
                                              std::string_view initialName) override;
    std::optional<std::string> ChooseSaveFile(std::string_view filter,
                                              std::string_view initialName) override;
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view start) override;
    SaveChoice AskSaveChanges(std::string_view text, std::string_view caption) override;

    // Each message stays up this long before it is dismissed, as a person reads it; the
    // thread that shows it waits meanwhile, as it does behind a real message box. Queued
    // messages hold nobody.
    void HoldMessages(std::chrono::milliseconds hold) {
        Locked([&] { hold_ = hold; });
    }
    // Answers for the next Yes/No questions, in order.
    void AnswerYesNo(bool answer) {
        Locked([&] { yesNo_.push_back(answer); });
    }
    // The answer to every Yes/No question once the script has run out (for a test that means
    // "whatever is asked, the user says Yes"); without it such a question fails the test.
    void SetDefaultAnswer(bool answer) {
        Locked([&] { defaultAnswer_ = answer; });
    }
    // Answers for the next save-changes questions, in order.
    void AnswerSaveChanges(SaveChoice answer) {
        Locked([&] { saveChanges_.push_back(answer); });
    }
    // Answers for the next file or folder dialogs (nothing = the user cancels).
    void AnswerFile(std::optional<std::string> path) {
        Locked([&] { files_.push_back(std::move(path)); });
    }

    // Fails the test for every scripted answer not used up; a second call reports only what was
    // scripted and left since. Fixtures whose dialogs outlive a test call it at the test's end.
    void Verify();

    // Waits until at least `count` messages have been shown (the engine raises its messages on
    // its receive thread, possibly after the module saw the exchange end); false at the time-out.
    bool WaitForMessages(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Every message shown, in order (texts only), and every question asked.
    std::vector<std::string> Messages() const;
    std::vector<Shown> Details() const;
    std::vector<std::string> Questions() const;
    // Every save-changes question asked, in order.
    std::vector<std::string> SaveQuestions() const;
    void Clear();

private:
    void Record(std::string_view text, MessageKind kind, std::string_view caption, bool queued);
    template <class F>
    void Locked(F f) {
        std::lock_guard lock(mutex_);
        f();
    }
    std::optional<std::string> NextFile(std::string_view dialog, std::string_view text);
    // Fails the test for a question nobody scripted an answer for.
    static void Unscripted(std::string_view what, std::string_view text);

    mutable std::mutex mutex_;
    std::condition_variable shownChanged_;
    std::vector<Shown> shown_;
    std::vector<std::string> questions_;
    std::deque<bool> yesNo_;
    std::vector<std::string> saveQuestions_;
    std::deque<SaveChoice> saveChanges_;
    std::deque<std::optional<std::string>> files_;
    std::optional<bool> defaultAnswer_;
    std::chrono::milliseconds hold_{0};
};

}  // namespace veldo::test
