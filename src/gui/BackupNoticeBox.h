#pragma once
// The notice shown while the module sends a file on its own: it says that a backup is running
// and where the file goes. The main window shows it when the engine reports the start of such
// a file and removes it when the file is complete, however it ended. It is modeless: it shows the
// wait cursor while it stands and holds no input.

#include <QDialog>
#include <QString>

class QLabel;

namespace veldo::gui {

class BackupNoticeBox : public QDialog {
    Q_OBJECT
public:
    BackupNoticeBox(const QString& backupFolder, QWidget* parent);
    ~BackupNoticeBox() override;

    // The two lines as shown.
    QString FirstLine() const;
    QString SecondLine() const;

public slots:
    // Only the engine's notification removes the box; Escape does nothing.
    void reject() override {}

private:
    QLabel* first_ = nullptr;
    QLabel* second_ = nullptr;
};

}  // namespace veldo::gui
