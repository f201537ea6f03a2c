#pragma once
// The user-dialog seam with real Qt dialogs. Whatever thread asks (a transfer worker, the UI
// thread itself), the dialog is shown on the UI thread and the caller waits for the answer.
// Queued messages (the engine's) are posted to the UI thread and shown there one after another,
// each box opened when the one before it has been closed; nobody waits for them.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <memory>

#include "common/UserDialogs.h"

namespace veldo::gui {

class QtUserDialogs : public UserDialogs {
public:
    // Dialogs are owned by `parent` (the main window), or by the active window when null.
    // Made on the UI thread.
    explicit QtUserDialogs(QWidget* parent = nullptr);
    ~QtUserDialogs() override;
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(std::string_view text, MessageKind kind, std::string_view caption) override;
    void QueueMessage(std::string_view text, MessageKind kind) override;
    // The queued message on screen now, if any (UI thread).
    QMessageBox* QueuedBox() const { return queuedBox_.data(); }
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    std::optional<std::string> ChooseOpenFile(std::string_view filter,
                                              std::string_view initialName) override;
    std::optional<std::string> ChooseSaveFile(std::string_view filter,
                                              std::string_view initialName) override;
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view start) override;
    SaveChoice AskSaveChanges(std::string_view text, std::string_view caption) override;

    // "Kit File(*.kit)|*.kit||" as a Qt file-dialog filter.
    static QString QtFilter(std::string_view filter);

private:
    struct Queued {
        QString text;
        MessageKind kind;
    };
    QWidget* Owner() const;
    void ShowNextQueued();

    QPointer<QWidget> parent_;
    // Posted messages are delivered to this object: once it is gone, so are they.
    std::unique_ptr<QObject> mailbox_;
    std::deque<Queued> queued_;        // UI thread only
    QPointer<QMessageBox> queuedBox_;  // UI thread only
};

}  // namespace veldo::gui
