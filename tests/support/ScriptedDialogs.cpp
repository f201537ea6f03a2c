#include "ScriptedDialogs.h"

#include <thread>

namespace veldo::test {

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
    std::chrono::milliseconds hold{0};
    Locked([&] { hold = hold_; });
    if (hold.count() > 0) std::this_thread::sleep_for(hold);
}

void ScriptedDialogs::QueueMessage(std::string_view text, MessageKind kind) {
    Record(text, kind, {}, true);
}

bool ScriptedDialogs::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return shownChanged_.wait_for(lock, timeout, [&] { return shown_.size() >= count; });
}

bool ScriptedDialogs::AskYesNo(std::string_view text, std::string_view) {
    std::lock_guard lock(mutex_);
    questions_.emplace_back(text);
    if (yesNo_.empty()) return defaultAnswer_;
    const bool answer = yesNo_.front();
    yesNo_.pop_front();
    return answer;
}

SaveChoice ScriptedDialogs::AskSaveChanges(std::string_view text, std::string_view) {
    std::lock_guard lock(mutex_);
    saveQuestions_.emplace_back(text);
    if (saveChanges_.empty()) return SaveChoice::Discard;
    const SaveChoice answer = saveChanges_.front();
    saveChanges_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::NextFile() {
    std::lock_guard lock(mutex_);
    if (files_.empty()) return std::nullopt;
    auto answer = files_.front();
    files_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::ChooseOpenFile(std::string_view, std::string_view) { return NextFile(); }
std::optional<std::string> ScriptedDialogs::ChooseSaveFile(std::string_view, std::string_view) { return NextFile(); }
std::optional<std::string> ScriptedDialogs::ChooseFolder(std::string_view, std::string_view) { return NextFile(); }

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

void ScriptedDialogs::Clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    questions_.clear();
    saveQuestions_.clear();
}

}  // namespace veldo::test
