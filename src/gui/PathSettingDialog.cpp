/*
 * Edits the five path values in a PathSettingValues copy. The constructor reads the stored values,
 * applies them to the live settings at once and fills the read-only fields. Browse and Reset
 * change only the copy and then redraw every field through ShowValues. accept applies the copy,
 * writes it to the profile, then reloads the note table and the engine folders. Value maps each
 * Field to its member of the copy, so every change goes through that one reference.
 */
#include "PathSettingDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <string_view>

#include "AppSession.h"
#include "common/Messages.h"
#include "common/UserDialogs.h"

namespace veldo::gui {

namespace {

// The caption and folder-browser prompt for each field, indexed by Field; the configure file's
// entry is empty because that field sits alone in its own group with no label.
struct Row {
    const char* label;
    std::string_view prompt;  // the folder browser's; none for the configure file
};

constexpr std::array<Row, PathSettingDialog::kFieldCount> kRows = {{
    {"Ptn Files:", msg::kBrowsePtnFolder},
    {"Kit Files:", msg::kBrowseKitFolder},
    {"Map Files:", msg::kBrowseMapFolder},
    {"Song Files:", msg::kBrowseSongFolder},
    {"", {}},
}};

}  // namespace

PathSettingDialog::PathSettingDialog(AppContext& app, QWidget* parent)
    : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("PathSettingDialog"));
    setWindowTitle(QStringLiteral("Path Setting"));

    // Every field gets its edit and browse button first, so the two groups below can place them by
    // index.
    for (int f = 0; f < kFieldCount; ++f) {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 60);
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        button->setIcon(QIcon(QStringLiteral(":/icons/folder.svg")));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setToolTip(f == kConfigureFile ? QStringLiteral("Choose a configure file")
                                               : QStringLiteral("Choose a folder"));
        button->setAccessibleName(button->toolTip());
        // The field index is captured by value, so each button browses only its own field.
        connect(button, &QToolButton::clicked, this, [this, f] { Browse(f); });
        edits_[static_cast<std::size_t>(f)] = edit;
        browse_[static_cast<std::size_t>(f)] = button;
    }

    auto* folders = new QGroupBox(QStringLiteral("Choose folders to save uploaded files --"), this);
    auto* grid = new QGridLayout(folders);
    // The four folder rows take grid rows 0 to 3, which are the Field values themselves.
    for (int f = kPtnFolder; f <= kSongFolder; ++f) {
        auto* label = new QLabel(QString::fromLatin1(kRows[static_cast<std::size_t>(f)].label));
        label->setBuddy(edits_[static_cast<std::size_t>(f)]);
        grid->addWidget(label, f, 0);
        grid->addWidget(edits_[static_cast<std::size_t>(f)], f, 1);
        grid->addWidget(browse_[static_cast<std::size_t>(f)], f, 2);
    }
    grid->setColumnStretch(1, 1);

    auto* file = new QGroupBox(QStringLiteral("Choose a  configure file for playing --"), this);
    auto* fileRow = new QHBoxLayout(file);
    fileRow->addWidget(edits_[kConfigureFile], 1);
    fileRow->addWidget(browse_[kConfigureFile]);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* reset = buttons->addButton(QStringLiteral("Reset"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("ResetButton"));
    connect(reset, &QPushButton::clicked, this, &PathSettingDialog::Reset);
    connect(buttons, &QDialogButtonBox::accepted, this, &PathSettingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folders);
    layout->addWidget(file);
    layout->addStretch();
    layout->addWidget(buttons);

    edited_ = ReadPathSettings(app_.profile, app_.programFolder);
    ApplyPathSettings(edited_, app_.settings);
    ShowValues();
}

// kMapFolder is stored in configureFolder. Anything past kSongFolder, kFieldCount included, falls
// through to configureFile.
std::string& PathSettingDialog::Value(Field field) {
    switch (field) {
        case kPtnFolder:
            return edited_.patternFolder;
        case kKitFolder:
            return edited_.kitFolder;
        case kMapFolder:
            return edited_.configureFolder;
        case kSongFolder:
            return edited_.songFolder;
        default:
            return edited_.configureFile;
    }
}

void PathSettingDialog::ShowValues() {
    for (int f = 0; f < kFieldCount; ++f)
        edits_[static_cast<std::size_t>(f)]->setText(
            QString::fromStdString(Value(static_cast<Field>(f))));
}

void PathSettingDialog::Browse(int field) {
    // Guards the cast below; without it, Value would map an out-of-range field to the configure
    // file.
    if (field < 0 || field >= kFieldCount) return;
    std::string& value = Value(static_cast<Field>(field));
    if (field == kConfigureFile) {
        if (auto path = app_.dialogs.ChooseOpenFile(msg::kConfigureFileFilter, value))
            value = *path;
    } else {
        const std::string_view prompt = kRows[static_cast<std::size_t>(field)].prompt;
        if (auto folder = app_.dialogs.ChooseFolder(prompt, value)) {
            // A chooser that returns an empty path leaves the value as it was. A chosen folder is
            // stored in the form BrowsedFolderValue gives it.
            if (!folder->empty()) value = BrowsedFolderValue(*folder);
        }
    }
    ShowValues();
}

void PathSettingDialog::Reset() {
    // The defaults are built from the program folder. Neither the live settings nor the profile
    // change until accept.
    edited_ = DefaultPathSettings(app_.programFolder);
    ShowValues();
}

void PathSettingDialog::accept() {
    // Order: the live settings change first, then the profile is written, then the note table and
    // engine folders are reloaded from app_.
    ApplyPathSettings(edited_, app_.settings);
    WritePathSettings(app_.profile, edited_);
    AppSession::ReloadNoteTable(app_);
    AppSession::ApplyEngineFolders(app_);
    QDialog::accept();
}

}  // namespace veldo::gui
