#pragma once
// One device file page (Pattern, Song, Kit or Configuration): the local list with its buttons
// (Clear, Folder, Add, Edit, Delete), the module's list with Update, and Upload and Dnload
// between them; the page's editor goes below the lists, the two sharing the page through a
// splitter, the editor scrolling when the page is smaller than it. The widget forwards every click
// with the current selection to DeviceFilePage and draws what it answers; transfers run behind a
// modal progress window (TransferRunner) so the main window never freezes.

#include <QString>
#include <QWidget>

#include "AppContext.h"
#include "TransferRunner.h"
#include "pages/DeviceFilePage.h"

class QAbstractButton;
class QScrollArea;
class QSplitter;
class QVBoxLayout;

namespace veldo::gui {

class FileListView;

class DeviceFilePageWidget : public QWidget {
    Q_OBJECT
public:
    DeviceFilePageWidget(const DeviceFilePageProfile& profile, AppContext& app,
                         QWidget* parent = nullptr);
    ~DeviceFilePageWidget() override;

    // Puts `editor` below the lists, in the page's lower half, and takes it over; an editor
    // set before is deleted. Null leaves the lower half empty.
    void SetEditor(QWidget* editor);
    QWidget* Editor() const { return editor_; }

    // The splitter between the lists and the editor, and the heights of its two parts as the
    // page was last shown (as restored while it has not been shown; empty when neither).
    QSplitter* Splitter() const { return splitter_; }
    QScrollArea* EditorScroll() const { return editorScroll_; }
    std::vector<int> SplitSizes() const;
    // Puts the splitter where it was left (two positive heights; anything else is ignored).
    void SetSplitSizes(const std::vector<int>& sizes);

    DeviceFilePage& Logic() { return logic_; }
    const DeviceFilePage& Logic() const { return logic_; }
    TransferRunner& Runner() { return runner_; }
    FileListView* LocalList() const { return localList_; }
    FileListView* DeviceList() const { return deviceList_; }

signals:
    // Edit with a local row selected: the page's editor is to load this file.
    void editRequested(const QString& path);

public slots:
    void Clear();
    void ChooseFolder();
    void AddFile();
    void Edit();
    void Delete();
    void Update();
    void Upload();
    void Dnload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    // Redraws the local list from the logic and selects `row` (row 0 when negative).
    void RedrawLocal(int row);
    void RedrawDevice();
    void Publish(const std::string& path);

    AppContext& app_;
    TransferRunner runner_;
    DeviceFilePage logic_;

    FileListView* localList_ = nullptr;
    FileListView* deviceList_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QScrollArea* editorScroll_ = nullptr;
    std::vector<int> split_;
    bool shownOnce_ = false;
    QWidget* editorArea_ = nullptr;
    QVBoxLayout* editorLayout_ = nullptr;
    QWidget* editor_ = nullptr;
    bool redrawing_ = false;  // selection changes made by a redraw are not the user's
};

}  // namespace veldo::gui
