/*
 * Implements the scripted dialogs: each question or file dialog takes the front answer from its
 * own queue under one mutex, records what was asked, and reports through FailTest when no answer
 * is there. Every shown or queued message is appended to shown_ and wakes WaitForMessages through
 * the condition variable. FailTest sends each failure to the hook a test program installed, or
 * prints and aborts. Verify drains the answer queues and reports each leftover, and the destructor
 * runs it, so a scripted answer nobody used still fails the test.
 */
#include "ScriptedDialogs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace veldo::test {

namespace {

// Atomic so a program can install its hook while other threads may already be failing tests; null
// means no hook has been set yet.
std::atomic<TestFailureHook> failureHook{nullptr};

// The enum's name for Verify's report; a value outside the three cases falls through to "?".
const char* ChoiceName(SaveChoice choice) {
    switch (choice) {
        case SaveChoice::Save:
            return "Save";
        case SaveChoice::Discard:
            return "Discard";
        case SaveChoice::Cancel:
            return "Cancel";
    }
    return "?";
}

}  // namespace

// exchange swaps in the new hook and hands back the old one in a single atomic step.
TestFailureHook SetTestFailureHook(TestFailureHook hook) { return failureHook.exchange(hook); }

void FailTest(const std::string& what) {
    // With a hook installed FailTest returns to its caller, which then carries on with its
    // fallback result, such as false or Cancel.
    if (const TestFailureHook hook = failureHook.load()) {
        hook(what);
        return;
    }
    // A program that set no way to fail its tests must not pass one.
    std::fprintf(stderr, "test failed: %s\n", what.c_str());
    std::abort();
}

ScriptedDialogs::~ScriptedDialogs() { Verify(); }

void ScriptedDialogs::Unscripted(std::string_view what, std::string_view text) {
    FailTest("unscripted " + std::string(what) + ": \"" + std::string(text) + "\"");
}

// Leftovers are gathered under the lock but reported only after it is released, so a failure hook
// never runs while mutex_ is held.
void ScriptedDialogs::Verify() {
    std::vector<std::string> unused;
    {
        std::lock_guard lock(mutex_);
        for (const bool answer : yesNo_)
            unused.push_back(std::string("Yes/No answer ") + (answer ? "Yes" : "No"));
        for (const SaveChoice answer : saveChanges_)
            unused.push_back(std::string("save-changes answer ") + ChoiceName(answer));
        for (const auto& file : files_)
            unused.push_back("file answer \"" + file.value_or("(cancel)") + "\"");
        yesNo_.clear();
        saveChanges_.clear();
        files_.clear();
    }
    for (const auto& answer : unused) FailTest("scripted " + answer + " was never asked for");
}

// An empty caption is stored as CaptionFor(kind); the notify comes after the lock is released, so
// a woken waiter can take the mutex at once.
void ScriptedDialogs::Record(std::string_view text, MessageKind kind, std::string_view caption,
                             bool queued) {
    {
        std::lock_guard lock(mutex_);
        shown_.push_back({std::string(text), kind,
                          std::string(caption.empty() ? CaptionFor(kind) : caption), queued});
    }
    shownChanged_.notify_all();
}

void ScriptedDialogs::ShowMessage(std::string_view text, MessageKind kind,
                                  std::string_view caption) {
    Record(text, kind, caption, false);
    // hold_ is read under the lock but slept outside it, so other threads can record messages or
    // take answers while this one waits.
    std::chrono::milliseconds hold{0};
    Locked([&] { hold = hold_; });
    if (hold.count() > 0) std::this_thread::sleep_for(hold);
}

void ScriptedDialogs::QueueMessage(std::string_view text, MessageKind kind) {
    Record(text, kind, {}, true);
}

bool ScriptedDialogs::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before any wait: with count 2 and two messages already in shown_
    // (queued ones count too) it returns true at once. Clear empties shown_, so counts run from
    // the last Clear.
    return shownChanged_.wait_for(lock, timeout, [&] { return shown_.size() >= count; });
}

bool ScriptedDialogs::AskYesNo(std::string_view text, std::string_view) {
    std::optional<bool> answer;
    {
        std::lock_guard lock(mutex_);
        // The question is recorded even when it goes unanswered, so Questions also lists the one
        // that failed.
        questions_.emplace_back(text);
        if (!yesNo_.empty()) {
            answer = yesNo_.front();
            yesNo_.pop_front();
        } else {
            // defaultAnswer_ may itself be empty, which leaves answer empty and leads to
            // Unscripted.
            answer = defaultAnswer_;
        }
    }
    if (answer) return *answer;
    Unscripted("Yes/No question", text);
    return false;
}

SaveChoice ScriptedDialogs::AskSaveChanges(std::string_view text, std::string_view) {
    std::optional<SaveChoice> answer;
    {
        std::lock_guard lock(mutex_);
        saveQuestions_.emplace_back(text);
        if (!saveChanges_.empty()) {
            answer = saveChanges_.front();
            saveChanges_.pop_front();
        }
    }
    if (answer) return *answer;
    Unscripted("save-changes question", text);
    return SaveChoice::Cancel;
}

std::optional<std::string> ScriptedDialogs::NextFile(std::string_view dialog,
                                                     std::string_view text) {
    {
        std::lock_guard lock(mutex_);
        // A scripted std::nullopt is returned here as a cancel and is not a failure; only an empty
        // queue reaches Unscripted, which also yields nullopt.
        if (!files_.empty()) {
            auto answer = files_.front();
            files_.pop_front();
            return answer;
        }
    }
    Unscripted(dialog, text);
    return std::nullopt;
}

std::optional<std::string> ScriptedDialogs::ChooseOpenFile(std::string_view filter,
                                                           std::string_view) {
    return NextFile("open-file dialog", filter);
}
std::optional<std::string> ScriptedDialogs::ChooseSaveFile(std::string_view filter,
                                                           std::string_view) {
    return NextFile("save-file dialog", filter);
}
std::optional<std::string> ScriptedDialogs::ChooseFolder(std::string_view title, std::string_view) {
    return NextFile("folder browser", title);
}

std::vector<std::string> ScriptedDialogs::Messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& s : shown_) texts.push_back(s.text);
    return texts;
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::Details() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<std::string> ScriptedDialogs::Questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

std::vector<std::string> ScriptedDialogs::SaveQuestions() const {
    std::lock_guard lock(mutex_);
    return saveQuestions_;
}

// Forgets what was shown and asked, but leaves the scripted answers, the default answer and the
// hold in place.
void ScriptedDialogs::Clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    questions_.clear();
    saveQuestions_.clear();
}

}  // namespace veldo::test
