/*
 * Lays out the local file list and the module's file list side by side, with the transfer buttons
 * between them, over a scrolling editor area; the two halves sit in a vertical splitter. Each
 * control calls the DeviceFilePage logic. Most local actions return the row to select, which
 * RedrawLocal applies after rebuilding that list from the logic's columns and rows, and the
 * module's list is rebuilt after each transfer. Update, Upload and Dnload run through the
 * TransferRunner; while it runs, clicks, selection changes and double clicks on the local list do
 * not reach the logic. The logic reports a chosen path through Publish.
 */
#include "DeviceFilePageWidget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "FileListView.h"
#include "GuiSupport.h"

namespace veldo::gui {

// ---- Captions and tooltips of the page's controls ------------------------------------------
namespace {
namespace caption {
constexpr char kClear[] = "Clear";
constexpr char kFolder[] = "Folder";
constexpr char kAdd[] = "Add";
constexpr char kEdit[] = "Edit";
constexpr char kDelete[] = "Delete";
constexpr char kUpdate[] = "Update";
constexpr char kUpload[] = "Upload";
constexpr char kDnload[] = "Dnload";
// Captions over the two lists.
constexpr char kLocalFiles[] = "Files on this computer";
constexpr char kModuleFiles[] = "Files on the module";
}  // namespace caption
}  // namespace
// ---------------------------------------------------------------------------------------------

namespace {

// Builds an icon-only, auto-raised tool button; the tip doubles as the accessible name, as the
// button shows no text.
QToolButton* ListButton(QWidget* parent, const char* objectName, const char* tip,
                        const char* themeName, QStyle::StandardPixmap fallback) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(ThemeIcon(themeName, fallback, parent));
    button->setToolTip(QString::fromLatin1(tip));
    button->setAccessibleName(QString::fromLatin1(tip));
    button->setAutoRaise(true);
    return button;
}

QLabel* ListCaption(QWidget* parent, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Rows outside entries give no name, so rows {0, 5} over three entries give one name; the same
// holds for PathsOfRows.
std::vector<std::string> NamesOfRows(const std::vector<int>& rows,
                                     const std::vector<DeviceFileEntry>& entries) {
    std::vector<std::string> names;
    for (int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < entries.size())
            names.push_back(entries[static_cast<std::size_t>(row)].name);
    return names;
}

std::vector<std::string> PathsOfRows(const std::vector<int>& rows,
                                     const std::vector<LocalFileEntry>& entries) {
    std::vector<std::string> paths;
    for (int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < entries.size())
            paths.push_back(entries[static_cast<std::size_t>(row)].path);
    return paths;
}

}  // namespace

// logic_ gets a callback that calls Publish, and runner_ is built before logic_, which takes it.
DeviceFilePageWidget::DeviceFilePageWidget(const DeviceFilePageProfile& profile, AppContext& app,
                                           QWidget* parent)
    : QWidget(parent),
      app_(app),
      runner_(app.engine, app.events, this),
      logic_(profile, runner_, app.dialogs, app.settings, app.profile, app.programFolder,
             [this](const std::string& path) { Publish(path); }) {
    BuildLayout();
    // Both lists are drawn once the layout exists; a negative current index selects the first row.
    RedrawLocal(logic_.CurrentIndex());
    RedrawDevice();
}

DeviceFilePageWidget::~DeviceFilePageWidget() = default;

void DeviceFilePageWidget::BuildLayout() {
    // Local list: caption, then the list buttons, over the list.
    localList_ = new FileListView(this);
    localList_->setObjectName("localList");
    auto* localHeader = new QHBoxLayout;
    localHeader->addWidget(ListCaption(this, caption::kLocalFiles));
    localHeader->addStretch(1);
    // Each spec holds a button's object name, tip, theme icon, fallback icon and slot; the table's
    // order is the buttons' order after the caption.
    struct ButtonSpec {
        const char* name;
        const char* tip;
        const char* theme;
        QStyle::StandardPixmap fallback;
        void (DeviceFilePageWidget::*slot)();
    };
    const ButtonSpec localButtons[] = {
        {"clearButton", caption::kClear, "edit-clear", QStyle::SP_LineEditClearButton,
         &DeviceFilePageWidget::Clear},
        {"folderButton", caption::kFolder, "folder-open", QStyle::SP_DirOpenIcon,
         &DeviceFilePageWidget::ChooseFolder},
        {"addButton", caption::kAdd, "document-open", QStyle::SP_DialogOpenButton,
         &DeviceFilePageWidget::AddFile},
        {"editButton", caption::kEdit, "document-edit", QStyle::SP_FileDialogDetailedView,
         &DeviceFilePageWidget::Edit},
        {"deleteButton", caption::kDelete, "list-remove", QStyle::SP_TrashIcon,
         &DeviceFilePageWidget::Delete},
    };
    for (const auto& entry : localButtons) {
        QToolButton* button = ListButton(this, entry.name, entry.tip, entry.theme, entry.fallback);
        // The slot is a member pointer, so each button calls its own handler on this page.
        connect(button, &QToolButton::clicked, this, entry.slot);
        localHeader->addWidget(button);
    }
    auto* localPane = new QVBoxLayout;
    localPane->addLayout(localHeader);
    localPane->addWidget(localList_, 1);

    // Module list: caption and Update over the list.
    deviceList_ = new FileListView(this);
    deviceList_->setObjectName("deviceList");
    auto* deviceHeader = new QHBoxLayout;
    deviceHeader->addWidget(ListCaption(this, caption::kModuleFiles));
    deviceHeader->addStretch(1);
    QToolButton* update = ListButton(this, "updateButton", caption::kUpdate, "view-refresh",
                                     QStyle::SP_BrowserReload);
    connect(update, &QToolButton::clicked, this, &DeviceFilePageWidget::Update);
    deviceHeader->addWidget(update);
    auto* devicePane = new QVBoxLayout;
    devicePane->addLayout(deviceHeader);
    devicePane->addWidget(deviceList_, 1);

    // Between the lists, arrows the way the files go: Upload into the local list on the left,
    // Dnload into the module's list on the right.
    auto* upload = new QPushButton(ThemeIcon("go-previous", QStyle::SP_ArrowLeft, this),
                                   QString::fromLatin1(caption::kUpload), this);
    upload->setObjectName("uploadButton");
    connect(upload, &QPushButton::clicked, this, &DeviceFilePageWidget::Upload);
    auto* dnload = new QPushButton(ThemeIcon("go-next", QStyle::SP_ArrowRight, this),
                                   QString::fromLatin1(caption::kDnload), this);
    dnload->setObjectName("dnloadButton");
    dnload->setLayoutDirection(Qt::RightToLeft);  // the arrow after the caption
    connect(dnload, &QPushButton::clicked, this, &DeviceFilePageWidget::Dnload);
    auto* transfers = new QVBoxLayout;
    transfers->addStretch(1);
    transfers->addWidget(upload);
    transfers->addWidget(dnload);
    transfers->addStretch(1);

    auto* listsArea = new QWidget(this);
    listsArea->setObjectName("listsArea");
    auto* lists = new QHBoxLayout(listsArea);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->addLayout(localPane, 1);
    lists->addLayout(transfers);
    lists->addLayout(devicePane, 1);

    // The lower half belongs to the page's editor; without one it stays empty. An editor wider
    // or taller than its share of the page scrolls: the window never has to grow for it.
    editorArea_ = new QWidget(this);
    editorArea_->setObjectName("editorArea");
    editorLayout_ = new QVBoxLayout(editorArea_);
    editorLayout_->setContentsMargins(0, 0, 0, 0);
    editorScroll_ = new QScrollArea(this);
    editorScroll_->setObjectName("editorScroll");
    editorScroll_->setFrameShape(QFrame::NoFrame);
    // The area is resized to the viewport, and scroll bars appear when the editor's minimum size
    // is larger than it.
    editorScroll_->setWidgetResizable(true);
    editorScroll_->setWidget(editorArea_);

    // The user sets how the page is shared; the page remembers it (the main window stores it).
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName("pageSplitter");
    // Neither half can be dragged down to nothing.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(listsArea);
    splitter_->addWidget(editorScroll_);
    // Equal stretch factors share any change of height evenly between the halves.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(splitter_, 1);

    // The logic belongs to the worker while a transfer runs.
    connect(localList_, &QAbstractItemView::clicked, this, [this] {
        // A click passes only the first selected row.
        if (!runner_.IsRunning()) logic_.ClickLocalRow(localList_->FirstSelectedRow());
    });
    connect(localList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!redrawing_ && !runner_.IsRunning()) logic_.SelectionChanged();
    });
    // A double click on a local file opens it in the editor below, as Edit does.
    connect(localList_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!runner_.IsRunning()) Edit();
    });
}

void DeviceFilePageWidget::SetEditor(QWidget* editor) {
    // Setting the same editor again does nothing. Otherwise the page deletes the editor it held,
    // and the new one, once added to editorLayout_, is parented to editorArea_. Passing nullptr
    // leaves the area empty.
    if (editor == editor_) return;
    delete editor_;
    editor_ = editor;
    if (editor_) editorLayout_->addWidget(editor_);
}

std::vector<int> DeviceFilePageWidget::SplitSizes() const {
    // Before the first show the splitter has no real sizes, so the last sizes set are returned,
    // which is empty if none were set.
    if (!shownOnce_) return split_;
    const QList<int> sizes = splitter_->sizes();
    return std::vector<int>(sizes.begin(), sizes.end());
}

void DeviceFilePageWidget::SetSplitSizes(const std::vector<int>& sizes) {
    // Only two positive sizes are kept: {300, 0} or three values are ignored, leaving the split as
    // it was.
    if (sizes.size() != 2 || sizes[0] <= 0 || sizes[1] <= 0) return;
    split_ = sizes;
    splitter_->setSizes(QList<int>(sizes.begin(), sizes.end()));
}

void DeviceFilePageWidget::Publish(const std::string& path) {
    // The path is stored in the settings before the optional publishPath callback hears of it.
    app_.settings.fullPathText = path;
    if (app_.publishPath) app_.publishPath(path);
}

void DeviceFilePageWidget::RedrawLocal(int row) {
    // Set while the list is rebuilt so the selection changes it causes do not reach
    // SelectionChanged.
    redrawing_ = true;
    localList_->SetColumns(logic_.LocalColumns());
    localList_->SetRows(logic_.LocalRows());
    // A negative row, as Clear passes, selects the first row.
    localList_->SelectOnly(row < 0 ? 0 : row);
    redrawing_ = false;
}

void DeviceFilePageWidget::RedrawDevice() {
    deviceList_->SetColumns(logic_.DeviceColumns());
    deviceList_->SetRows(logic_.DeviceRows());
}

void DeviceFilePageWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Until the user sets it, the editor gets the larger share: it has the more to show.
    if (!shownOnce_ && split_.empty()) {
        // The larger of the splitter's and the page's heights is split; at 500 the lists get 500 *
        // 2 / 5 = 200 and the editor 300.
        const int height = std::max(splitter_->height(), this->height());
        splitter_->setSizes({height * 2 / 5, height - height * 2 / 5});
    }
    // From here on SplitSizes reports the splitter's live sizes.
    shownOnce_ = true;
    // Shows the window system causes, such as restoring a minimised window, do not call Shown;
    // only shows made by the application do.
    if (!event->spontaneous()) logic_.Shown();
}

void DeviceFilePageWidget::Clear() {
    logic_.Clear();
    RedrawLocal(-1);
}

// Folder and Add return the row to select in the rebuilt list.
void DeviceFilePageWidget::ChooseFolder() { RedrawLocal(logic_.Folder()); }

void DeviceFilePageWidget::AddFile() { RedrawLocal(logic_.Add()); }

void DeviceFilePageWidget::Edit() {
    // Nothing is emitted when Edit gives no path.
    if (const auto path = logic_.Edit(localList_->SelectedRows()))
        emit editRequested(QString::fromStdString(*path));
}

void DeviceFilePageWidget::Delete() { RedrawLocal(logic_.Delete(localList_->SelectedRows())); }

void DeviceFilePageWidget::Update() {
    runner_.Run(QString::fromLatin1(caption::kUpdate), [this] { return logic_.Update(); });
    // The module's list is redrawn once Run has returned.
    RedrawDevice();
}

void DeviceFilePageWidget::Upload() {
    const std::vector<int> rows = deviceList_->SelectedRows();
    // rows is captured by reference; Run hands back the lambda's result, so the lambda has
    // finished with rows by then. The names of the selected module rows go to Run as well.
    const std::optional<int> select = runner_.Run(
        QString::fromLatin1(caption::kUpload),
        [this, &rows] { return logic_.Upload(rows, app_.settings); },
        NamesOfRows(rows, logic_.DeviceList()));
    // Without a row to select, the local list is left as it was.
    if (select) RedrawLocal(*select);
}

void DeviceFilePageWidget::Dnload() {
    const std::vector<int> rows = localList_->SelectedRows();
    // Run returns the local rows the module took.
    const std::vector<int> sent = runner_.Run(
        QString::fromLatin1(caption::kDnload), [this, &rows] { return logic_.Dnload(rows); },
        PathsOfRows(rows, logic_.LocalList()));
    RedrawDevice();
    // The rows the module took are no longer selected: what stays selected is what is left.
    for (int row : sent) localList_->SetRowSelected(row, false);
}

}  // namespace veldo::gui
