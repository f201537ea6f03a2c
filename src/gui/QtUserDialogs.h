#pragma once
// The user-dialog seam with real Qt dialogs. Whatever thread asks (the engine's receive thread,
// a transfer worker), the dialog is shown on the UI thread and the caller waits for the answer.

#include <QPointer>
#include <QWidget>

#include "common/UserDialogs.h"

namespace veldo::gui {

class QtUserDialogs : public UserDialogs {
public:
    // Dialogs are owned by `parent` (the main window), or by the active window when null.
    explicit QtUserDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(std::string_view text, MessageKind kind, std::string_view caption) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    std::optional<std::string> ChooseOpenFile(std::string_view filter, std::string_view initialName) override;
    std::optional<std::string> ChooseSaveFile(std::string_view filter, std::string_view initialName) override;
    std::optional<std::string> ChooseFolder(std::string_view title, std::string_view start) override;
    SaveChoice AskSaveChanges(std::string_view text, std::string_view caption) override;

    // "Kit File(*.kit)|*.kit||" as a Qt file-dialog filter.
    static QString QtFilter(std::string_view filter);

private:
    QWidget* Owner() const;
    QPointer<QWidget> parent_;
};

}  // namespace veldo::gui
