#pragma once
// The scripted dialogs, writing each message, question and dialog into the same event log as
// the transfer stand-in, so that a test sees the order of everything the page did.

#include <string>

#include "ScriptedDialogs.h"
#include "ScriptedTransfer.h"

namespace veldo::test {

class LoggedDialogs : public ScriptedDialogs {
public:
    explicit LoggedDialogs(EventLog& log) : log_(log) {}

    void ShowMessage(std::string_view text, MessageKind kind, std::string_view caption) override {
        log_.push_back("message " + std::string(text));
        ScriptedDialogs::ShowMessage(text, kind, caption);
    }
    bool AskYesNo(std::string_view text, std::string_view caption) override {
        log_.push_back("ask [" + std::string(caption) + "] " + std::string(text));
        return ScriptedDialogs::AskYesNo(text, caption);
    }
    std::optional<std::string> ChooseOpenFile(std::string_view filter,
                                              std::string_view initialName) override {
        log_.push_back("open file " + std::string(filter) + " at " + std::string(initialName));
        return ScriptedDialogs::ChooseOpenFile(filter, initialName);
    }
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view start) override {
        log_.push_back("folder " + std::string(title) + " at " + std::string(start));
        return ScriptedDialogs::ChooseFolder(title, start);
    }

private:
    EventLog& log_;
};

}  // namespace veldo::test
