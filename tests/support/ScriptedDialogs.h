#pragma once
// The user-dialog seam for tests: records every text shown or asked, in order, and answers
// questions and file dialogs from a script the test sets up. Safe to use from several threads
// (the engine raises its messages on its receive thread).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/UserDialogs.h"

namespace veldo::test {

class ScriptedDialogs : public UserDialogs {
public:
    struct Shown {
        std::string text;
        MessageKind kind;
        std::string caption;
        bool queued = false;  // raised through QueueMessage
    };

    void ShowMessage(std::string_view text, MessageKind kind, std::string_view caption) override;
    // Recorded at once; nobody waits for a queued message, held or not.
    void QueueMessage(std::string_view text, MessageKind kind) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    std::optional<std::string> ChooseOpenFile(std::string_view filter, std::string_view initialName) override;
    std::optional<std::string> ChooseSaveFile(std::string_view filter, std::string_view initialName) override;
    std::optional<std::string> ChooseFolder(std::string_view title, std::string_view start) override;
    SaveChoice AskSaveChanges(std::string_view text, std::string_view caption) override;

    // Each message stays up this long before it is dismissed, as a person reads it; the
    // thread that shows it waits meanwhile, as it does behind a real message box. Queued
    // messages hold nobody.
    void HoldMessages(std::chrono::milliseconds hold) { Locked([&] { hold_ = hold; }); }
    // Answers for the next questions, in order; when the script runs out, `defaultAnswer`.
    void AnswerYesNo(bool answer) { Locked([&] { yesNo_.push_back(answer); }); }
    void SetDefaultAnswer(bool answer) { Locked([&] { defaultAnswer_ = answer; }); }
    // Answers for the next save-changes questions, in order; when the script runs out, Discard
    // (what every action did before it asked).
    void AnswerSaveChanges(SaveChoice answer) {
        Locked([&] { saveChanges_.push_back(answer); });
    }
    // Answers for the next file or folder dialogs (nothing = the user cancels).
    void AnswerFile(std::optional<std::string> path) { Locked([&] { files_.push_back(std::move(path)); }); }

    // Waits until at least `count` messages have been shown (the engine raises its messages on
    // its receive thread, possibly after the module saw the exchange end); false at the time-out.
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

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
    std::optional<std::string> NextFile();

    mutable std::mutex mutex_;
    std::condition_variable shownChanged_;
    std::vector<Shown> shown_;
    std::vector<std::string> questions_;
    std::deque<bool> yesNo_;
    std::vector<std::string> saveQuestions_;
    std::deque<SaveChoice> saveChanges_;
    std::deque<std::optional<std::string>> files_;
    bool defaultAnswer_ = true;
    std::chrono::milliseconds hold_{0};
};

}  // namespace veldo::test
