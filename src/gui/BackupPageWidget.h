#pragma once
// The Backup page: Get Info fetches the module's whole file list, Display narrows it to one
// kind, the user selects rows (or ticks All) and Upload copies them into the save folder, each
// row showing how its transfer ended. The widget forwards its controls to BackupPage and draws
// what it answers; the upload run goes on a worker behind a modal progress window, and the rows
// it changes arrive here as copies, queued to the UI thread.

#include <QWidget>

#include "AppContext.h"
#include "TransferRunner.h"
#include "pages/BackupPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace veldo::gui {

class FileListView;

class BackupPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit BackupPageWidget(AppContext& app, QWidget* parent = nullptr);
    ~BackupPageWidget() override;

    BackupPage& Logic() { return logic_; }
    const BackupPage& Logic() const { return logic_; }
    TransferRunner& Runner() { return runner_; }
    FileListView* List() const { return list_; }
    QProgressBar* Progress() const { return progress_; }

public slots:
    void GetInfo();
    void Upload();
    void BrowseFolder();

private:
    void BuildLayout();
    // Everything from the logic: rows, selection, All, progress, folder.
    void Redraw();
    void DrawRow(int row, const BackupRow& value);
    void DrawProgress(int position, int maximum);
    void ListSelectionChanged();
    void ListClicked();
    void AllClicked(bool ticked);

    AppContext& app_;
    TransferRunner runner_;
    BackupPage logic_;

    FileListView* list_ = nullptr;
    QComboBox* display_ = nullptr;
    QCheckBox* custom_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QToolButton* browse_ = nullptr;
    QCheckBox* all_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool redrawing_ = false;  // selection changes made by a redraw are not the user's
};

}  // namespace veldo::gui
