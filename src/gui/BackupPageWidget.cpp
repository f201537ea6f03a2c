/*
 * Builds the Backup page's controls and keeps them drawn from the BackupPage logic. Each user
 * action goes to the logic, and the affected part is redrawn from Rows, AllTicked, SaveFolder and
 * the progress values. Get Info and Upload run through the TransferRunner. The logic's row and
 * progress callbacks are queued onto this widget, so they may arrive after Run has returned.
 * redrawing_ marks selection changes made by drawing so they are not sent back to the logic, and
 * handlers that change rows do nothing while the runner is busy.
 */
#include "BackupPageWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "FileListView.h"
#include "GuiSupport.h"
#include "common/Messages.h"

namespace veldo::gui {

// ---- Captions and tooltips of the page's controls ------------------------------------------
namespace {
namespace caption {
constexpr char kGetInfo[] = " Get Info";
constexpr char kGetInfoTip[] = "Get files Info";
constexpr char kDisplay[] = "Display";
constexpr char kChangeTargetFolder[] = " Change Target Folder";
constexpr char kSaveToFolder[] = "Save to folder:";
constexpr char kBrowseTip[] = "Choose a folder";
constexpr char kAll[] = "All";
constexpr char kUpload[] = " Upload";
constexpr char kUploadTip[] = "Upload files";
}  // namespace caption
}  // namespace
// ---------------------------------------------------------------------------------------------

namespace {

// The state is the fourth cell Redraw puts in each row (index, name, size, state), so DrawRow
// updates column 3.
constexpr int kStateColumn = 3;
// Bounds the stored display index: any index outside 0 to kDisplayItems - 1 selects nothing.
constexpr int kDisplayItems = static_cast<int>(std::size(kBackupDisplayItems));

}  // namespace

// logic_ takes runner_, which the header declares before it, so runner_ is built first.
BackupPageWidget::BackupPageWidget(AppContext& app, QWidget* parent)
    : QWidget(parent),
      app_(app),
      runner_(app.engine, app.events, this),
      logic_(runner_, app.dialogs, app.profile, app.programFolder) {
    // A run calls these on its worker: the copies are drawn on the UI thread, in order.
    logic_.SetRowChanged([this](int row, const BackupRow& value) {
        // row and value, like position and maximum below, are captured by value, so the worker may
        // change its own data as soon as the callback returns.
        QMetaObject::invokeMethod(
            this, [this, row, value] { DrawRow(row, value); }, Qt::QueuedConnection);
    });
    logic_.SetProgressChanged([this](int position, int maximum) {
        QMetaObject::invokeMethod(
            this, [this, position, maximum] { DrawProgress(position, maximum); },
            Qt::QueuedConnection);
    });
    BuildLayout();
    Redraw();
}

BackupPageWidget::~BackupPageWidget() = default;

void BackupPageWidget::BuildLayout() {
    auto* getInfo = new QPushButton(ThemeIcon("view-refresh", QStyle::SP_BrowserReload, this),
                                    QString::fromLatin1(caption::kGetInfo), this);
    getInfo->setObjectName("getInfoButton");
    getInfo->setToolTip(QString::fromLatin1(caption::kGetInfoTip));
    connect(getInfo, &QPushButton::clicked, this, &BackupPageWidget::GetInfo);

    display_ = new QComboBox(this);
    display_->setObjectName("displayBox");
    for (std::string_view item : kBackupDisplayItems) display_->addItem(ToQt(item));
    auto* displayLabel = new QLabel(QString::fromLatin1(caption::kDisplay), this);
    displayLabel->setBuddy(display_);

    auto* top = new QHBoxLayout;
    top->addWidget(getInfo);
    top->addSpacing(2 * top->spacing());
    top->addWidget(displayLabel);
    top->addWidget(display_);
    top->addStretch(1);

    custom_ = new QCheckBox(QString::fromLatin1(caption::kChangeTargetFolder), this);
    custom_->setObjectName("customFolderBox");
    folder_ = new QLineEdit(this);
    folder_->setObjectName("saveFolder");
    folder_->setReadOnly(true);
    browse_ = new QToolButton(this);
    browse_->setObjectName("browseButton");
    browse_->setIcon(ThemeIcon("folder-open", QStyle::SP_DirOpenIcon, this));
    // An icon only: the tip and a screen reader name it.
    browse_->setToolTip(QString::fromLatin1(caption::kBrowseTip));
    browse_->setAccessibleName(QString::fromLatin1(caption::kBrowseTip));
    auto* folderLabel = new QLabel(QString::fromLatin1(caption::kSaveToFolder), this);
    folderLabel->setBuddy(folder_);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);

    list_ = new FileListView(this);
    list_->setObjectName("backupList");
    list_->SetColumns(kBackupColumns);

    all_ = new QCheckBox(QString::fromLatin1(caption::kAll), this);
    all_->setObjectName("allBox");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("backupProgress");
    progress_->setTextVisible(false);
    auto* upload = new QPushButton(ThemeIcon("go-down", QStyle::SP_ArrowDown, this),
                                   QString::fromLatin1(caption::kUpload), this);
    upload->setObjectName("uploadButton");
    upload->setToolTip(QString::fromLatin1(caption::kUploadTip));
    connect(upload, &QPushButton::clicked, this, &BackupPageWidget::Upload);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(all_);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(upload);

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(custom_);
    page->addLayout(folderRow);
    page->addWidget(list_, 1);
    page->addLayout(bottom);

    // The stored settings first, then the handlers, so that restoring them is not a user's act.
    const int index = logic_.DisplayIndex();
    // An index out of range, such as 9 when kDisplayItems is 4, becomes -1 and leaves the box
    // showing no item.
    display_->setCurrentIndex(index >= 0 && index < kDisplayItems ? index : -1);
    custom_->setChecked(logic_.IsCustom());
    browse_->setEnabled(logic_.IsCustom());

    connect(display_, &QComboBox::currentIndexChanged, this, [this](int selected) {
        // -1 comes when the box is emptied or cleared; the logic never gets a negative index.
        if (selected < 0) return;
        logic_.SetDisplayIndex(selected);
        Redraw();
    });
    connect(custom_, &QCheckBox::toggled, this, [this](bool ticked) {
        logic_.SetCustom(ticked);
        browse_->setEnabled(ticked);
    });
    connect(browse_, &QToolButton::clicked, this, &BackupPageWidget::BrowseFolder);
    connect(all_, &QCheckBox::clicked, this, &BackupPageWidget::AllClicked);
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            &BackupPageWidget::ListSelectionChanged);
    connect(list_, &QAbstractItemView::clicked, this, &BackupPageWidget::ListClicked);
}

void BackupPageWidget::Redraw() {
    // Held over SetRows and every DrawRow, so the selection changes they cause are not forwarded,
    // and DrawRow sees it set and does not scroll.
    redrawing_ = true;
    const auto& rows = logic_.Rows();
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows.size());
    for (const auto& row : rows) cells.push_back({row.index, row.name, row.size, row.state});
    list_->SetRows(cells);
    for (std::size_t i = 0; i < rows.size(); ++i) DrawRow(static_cast<int>(i), rows[i]);
    redrawing_ = false;
    // setChecked emits toggled, not clicked, so AllClicked does not run for this.
    all_->setChecked(logic_.AllTicked());
    folder_->setText(QString::fromStdString(logic_.SaveFolder()));
    DrawProgress(logic_.ProgressPosition(), logic_.ProgressMaximum());
}

void BackupPageWidget::DrawRow(int row, const BackupRow& value) {
    // A queued row can arrive after a Redraw has shortened the list; such rows are dropped.
    if (row < 0 || row >= list_->RowCount()) return;
    // Keeps the caller's flag: inside Redraw it stays set after this call, outside it goes back to
    // false.
    const bool wasRedrawing = redrawing_;
    redrawing_ = true;
    list_->SetCell(row, kStateColumn, QString::fromStdString(value.state));
    const auto colour = StateTextColour(value);
    list_->SetCellColour(
        row, kStateColumn,
        colour ? std::optional<QColor>(QColor(colour->r, colour->g, colour->b)) : std::nullopt);
    list_->SetRowSelected(row, value.selected);
    // A row the run has just finished comes into view.
    if (!wasRedrawing && value.state == msg::kBackupYes) list_->ScrollToRow(row);
    redrawing_ = wasRedrawing;
}

void BackupPageWidget::DrawProgress(int position, int maximum) {
    // A range of 0 to 0 would turn the bar into a busy indicator.
    progress_->setRange(0, maximum > 0 ? maximum : 1);
    progress_->setValue(maximum > 0 ? position : 0);
}

void BackupPageWidget::ListSelectionChanged() {
    // The rows belong to the worker while a run goes on; the run's own changes come as copies.
    if (redrawing_ || runner_.IsRunning()) return;
    logic_.SetSelection(list_->SelectedRows());
}

void BackupPageWidget::ListClicked() {
    if (runner_.IsRunning()) return;
    // If All was ticked before the click, the whole page is redrawn so All and the rows show what
    // the logic made of the click; otherwise the list already shows it.
    const bool allWasTicked = logic_.AllTicked();
    logic_.ListClicked(list_->SelectedRows());
    if (allWasTicked) Redraw();
}

void BackupPageWidget::AllClicked(bool ticked) {
    if (runner_.IsRunning()) return;
    logic_.SetAll(ticked);
    // Redrawn so every row's selection matches the new All state.
    Redraw();
}

void BackupPageWidget::BrowseFolder() {
    // The field changes only when BrowseSaveFolder returns true.
    if (logic_.BrowseSaveFolder()) folder_->setText(QString::fromStdString(logic_.SaveFolder()));
}

void BackupPageWidget::GetInfo() {
    // trimmed drops the caption's leading blank from the text handed to Run.
    runner_.Run(QString::fromLatin1(caption::kGetInfo).trimmed(),
                [this] { return logic_.GetInfo(); });
    // Drawn again once Run has returned, from the rows the logic then holds.
    Redraw();
}

void BackupPageWidget::Upload() {
    // The logic's selection is taken from the list first, since ListSelectionChanged skips changes
    // made during a redraw or a run.
    logic_.SetSelection(list_->SelectedRows());
    std::vector<std::string> names;
    // The names go to Run in the order SelectedRows returns them.
    for (int row : logic_.SelectedRows())
        names.push_back(logic_.Rows()[static_cast<std::size_t>(row)].name);
    runner_.Run(
        QString::fromLatin1(caption::kUpload).trimmed(),
        [this] { return logic_.Upload(app_.settings); }, names);
    Redraw();
}

}  // namespace veldo::gui
