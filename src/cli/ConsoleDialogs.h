#pragma once
// The user-dialog seam on the command line: messages go to the error stream one per line, as
// the desktop app would show them; questions are answered from the command's options.

#include <functional>
#include <mutex>
#include <ostream>

#include "common/UserDialogs.h"

namespace veldo::cli {

class ConsoleDialogs : public UserDialogs {
public:
    // `answer` decides each Yes/No question from its text.
    ConsoleDialogs(std::ostream& err, std::function<bool(std::string_view)> answer)
        : err_(err), answer_(std::move(answer)) {}

    void ShowMessage(std::string_view text, MessageKind, std::string_view) override {
        std::lock_guard lock(mutex_);
        err_ << text << "\n" << std::flush;
    }
    bool AskYesNo(std::string_view text, std::string_view) override { return answer_(text); }
    // Nothing to browse on a command line.
    std::optional<std::string> ChooseOpenFile(std::string_view, std::string_view) override {
        return {};
    }
    std::optional<std::string> ChooseSaveFile(std::string_view, std::string_view) override {
        return {};
    }
    std::optional<std::string> ChooseFolder(std::string_view, std::string_view) override {
        return {};
    }

private:
    std::mutex mutex_;  // the engine raises messages on its own threads
    std::ostream& err_;
    std::function<bool(std::string_view)> answer_;
};

}  // namespace veldo::cli
