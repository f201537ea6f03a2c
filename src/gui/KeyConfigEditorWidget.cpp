/*
 * Builds the key mapping editor: the mapping table on the left, and on the right a box with the
 * current file, the unsaved mark, the Midi Note and Configure Name fields, and the Default, Open,
 * Save and Write buttons. User edits and table selections go to logic_, which reports back through
 * its subscription with change bits; Redraw then updates only the flagged parts and refreshes the
 * unsaved state. Default, Open and Edit ask MayDropChanges before replacing the document, while
 * Save and Write do not.
 */
#include "KeyConfigEditorWidget.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "FileListView.h"
#include "GuiSupport.h"
#include "keymap/NoteTable.h"
#include "settings/Settings.h"

namespace veldo::gui {

// ---- Captions and tooltips of the editor's controls ----------------------------------------
namespace {
namespace caption {
constexpr char kMidiNote[] = "Midi Note:";
constexpr char kConfigureName[] = "Configure Name:";
constexpr char kDefault[] = "Default";
constexpr char kOpen[] = "Open";
constexpr char kSave[] = "Save";
constexpr char kWrite[] = "Write";
// The box around the fields and the caption of the current file's name.
constexpr char kMappingBox[] = "Key Mapping";
constexpr char kCurrentFile[] = "Configure File:";
}  // namespace caption
}  // namespace
// ---------------------------------------------------------------------------------------------

namespace {

// The icon comes from the ThemeIcon cache, and the tooltip repeats the caption.
QPushButton* CommandButton(QWidget* parent, const char* objectName, const char* text,
                           const char* themeName, QStyle::StandardPixmap fallback) {
    auto* button =
        new QPushButton(ThemeIcon(themeName, fallback, parent), QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(QString::fromLatin1(text));
    return button;
}

// The mapping the page shows is the one playback uses: the ConfigureFile setting follows it
// (in the settings file at once when the editor says so) and the note table is read from it.
ConfigureFileHooks HooksFor(AppContext& app) {
    ConfigureFileHooks hooks;
    // The in-memory setting always follows the path; the profile entry is written only for
    // SettingWrite::AtOnce. The lambda captures app by reference.
    hooks.settingChanged = [&app](const std::string& path, SettingWrite write) {
        app.settings.configureFile = path;
        if (write == SettingWrite::AtOnce)
            app.profile.WriteString(keys::kPathSetting, keys::kConfigureFile, path.c_str());
    };
    // Reading the file at this path refills the app's shared note table.
    hooks.reloadNoteTable = [&app](const std::string& path) { ReadNoteTable(path, app.noteTable); };
    return hooks;
}

std::string FactoryFile(const AppContext& app) {
    // The three parts are joined by plain concatenation, with no separator inserted between them.
    return app.programFolder + kDefaultConfigureFolder + kDefaultConfigureFileName;
}

}  // namespace

KeyConfigEditorWidget::KeyConfigEditorWidget(AppContext& app, QWidget* parent)
    : QWidget(parent), app_(app), logic_(app.dialogs, FactoryFile(app), HooksFor(app)) {
    setObjectName(QStringLiteral("keyConfigEditor"));
    BuildLayout();
    // BuildLayout must run first because Redraw touches the table and fields. The subscription is
    // in place before InitialLoad, so changes made by the load are drawn.
    changes_ = logic_.Subscribe([this](ChangeSet changes) { Redraw(changes.bits); });
    // Whatever stops this load (at first run the file is usually not there yet) the table
    // keeps the default mapping; the user is not troubled with it.
    static_cast<void>(logic_.InitialLoad(app_.settings.configureFile));
    // A full redraw draws every part, whatever the load reported or failed to report.
    Redraw(kKeyConfigChangeAll);
}

KeyConfigEditorWidget::~KeyConfigEditorWidget() = default;

void KeyConfigEditorWidget::BuildLayout() {
    table_ = new FileListView(this);
    table_->setObjectName(QStringLiteral("mappingTable"));
    // The table takes its columns from the kKeyMapColumns set.
    table_->SetColumns(kKeyMapColumns);
    // The last column stretches and its note names are short: when the room is a little less
    // than the columns' widths it gives way instead of a scroll bar appearing.
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName(QStringLiteral("currentFileLabel"));
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = fileLabel_->font();
    bold.setBold(true);
    fileLabel_->setFont(bold);

    // Each field accepts at most `limit` characters and is sized for limit + 1 samples: '8' for
    // the note digits, and 'M' as a wide letter for the name.
    const auto makeField = [this](const char* objectName, std::size_t limit, QChar sample) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(objectName));
        edit->setMaxLength(static_cast<int>(limit));
        // As wide as its longest text and a little more, however large the font.
        edit->setFixedWidth(FieldWidth(edit, sample, static_cast<int>(limit) + 1));
        return edit;
    };
    midiNote_ = makeField("midiNoteEdit", kMidiNoteLimit, QChar('8'));
    configureName_ = makeField("configureNameEdit", kConfigureNameLimit, QChar('M'));
    // textEdited fires only on user input, so setText in Redraw never echoes back into the logic.
    connect(midiNote_, &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_.SetMidiNoteText(text.toStdString()); });
    connect(configureName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_.SetConfigureNameText(text.toStdString()); });

    QPushButton* defaultButton = CommandButton(this, "defaultButton", caption::kDefault,
                                               "document-revert", QStyle::SP_BrowserReload);
    QPushButton* openButton = CommandButton(this, "openButton", caption::kOpen, "document-open",
                                            QStyle::SP_DialogOpenButton);
    QPushButton* saveButton = CommandButton(this, "saveButton", caption::kSave, "document-save",
                                            QStyle::SP_DialogSaveButton);
    QPushButton* writeButton = CommandButton(this, "writeButton", caption::kWrite, "document-edit",
                                             QStyle::SP_DialogApplyButton);
    connect(defaultButton, &QPushButton::clicked, this, &KeyConfigEditorWidget::Default);
    connect(openButton, &QPushButton::clicked, this, &KeyConfigEditorWidget::Open);
    connect(saveButton, &QPushButton::clicked, this, &KeyConfigEditorWidget::Save);
    connect(writeButton, &QPushButton::clicked, this, &KeyConfigEditorWidget::Write);

    // Write goes beside the note it writes into the table; the file buttons under the fields.
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(midiNote_);
    noteRow->addWidget(writeButton);
    noteRow->addStretch(1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(configureName_);
    nameRow->addStretch(1);

    unsavedMark_ = MakeUnsavedMark(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel_);
    fileRow->addWidget(unsavedMark_);
    fileRow->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(QString::fromLatin1(caption::kCurrentFile), fileRow);
    form->addRow(QString::fromLatin1(caption::kMidiNote), noteRow);
    form->addRow(QString::fromLatin1(caption::kConfigureName), nameRow);

    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(defaultButton);
    fileButtons->addWidget(openButton);
    fileButtons->addWidget(saveButton);
    fileButtons->addStretch(1);

    auto* box = new QGroupBox(QString::fromLatin1(caption::kMappingBox), this);
    box->setObjectName(QStringLiteral("mappingBox"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addLayout(form);
    boxLayout->addStretch(1);
    boxLayout->addLayout(fileButtons);

    auto* editor = new QHBoxLayout(this);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->addWidget(table_, 1);
    editor->addWidget(box);

    // Selection changes made by Redraw's SetRowSelected are not sent back to the logic.
    connect(table_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!redrawing_) logic_.SetSelection(table_->SelectedRows());
    });
}

// ---- Drawing ----------------------------------------------------------------------------------

void KeyConfigEditorWidget::Redraw(unsigned what) {
    const std::vector<KeyConfigRow>& rows = logic_.Rows();
    redrawing_ = true;
    // The table is rebuilt only when its row count differs from the logic's. Otherwise only
    // columns 2 and 3 (out note and key) are updated in place, and the No and pad columns keep
    // their text.
    if ((what & kKeyConfigChangeRows) && table_->RowCount() != static_cast<int>(rows.size())) {
        std::vector<std::vector<std::string>> cells;
        for (const KeyConfigRow& row : rows)
            cells.push_back({row.no, row.pad, row.outNote, row.key});
        table_->SetRows(cells);
    } else if (what & kKeyConfigChangeRows) {
        for (int r = 0; r < table_->RowCount(); ++r) {
            const KeyConfigRow& row = rows[static_cast<std::size_t>(r)];
            table_->SetCell(r, 2, ToQt(row.outNote));
            table_->SetCell(r, 3, ToQt(row.key));
        }
    }
    // A rebuild leaves no row selected, so the selection is reapplied whenever rows changed.
    // binary_search needs logic_.Selection() sorted ascending.
    if (what & (kKeyConfigChangeSelection | kKeyConfigChangeRows)) {
        const std::vector<int>& selection = logic_.Selection();
        for (int r = 0; r < table_->RowCount(); ++r)
            table_->SetRowSelected(r, std::binary_search(selection.begin(), selection.end(), r));
    }
    // The guard is lifted before the fields are set, since setText does not raise textEdited.
    redrawing_ = false;

    if (what & kKeyConfigChangeFields) {
        // Only a changed text is set, so the cursor of the field being typed in stays.
        const QString note = ToQt(logic_.MidiNoteText());
        if (midiNote_->text() != note) midiNote_->setText(note);
        const QString name = ToQt(logic_.ConfigureNameText());
        if (configureName_->text() != name) configureName_->setText(name);
    }
    if (what & kKeyConfigChangeFile) {
        // The label shows the logic's short label, and the tooltip shows the full path.
        fileLabel_->setText(ToQt(logic_.CurrentFileLabel()));
        fileLabel_->setToolTip(ToQt(logic_.CurrentPath()));
    }
    // Runs after every redraw, whichever bits were set.
    ShowModified();
}

void KeyConfigEditorWidget::ShowModified() {
    const bool modified = logic_.IsModified();
    // The mark is updated every time, but modifiedChanged is emitted only when the state flips.
    unsavedMark_->setVisible(modified);
    if (modified == shownModified_) return;
    shownModified_ = modified;
    emit modifiedChanged(modified);
}

bool KeyConfigEditorWidget::MayDropChanges() { return logic_.MayDropChanges(); }

// ---- Buttons ----------------------------------------------------------------------------------

void KeyConfigEditorWidget::Default() {
    if (!MayDropChanges()) return;
    // factoryFileLoaded is emitted only when the logic reports that the factory file was loaded.
    if (logic_.Default()) emit factoryFileLoaded();
}

void KeyConfigEditorWidget::Open() {
    if (MayDropChanges()) logic_.Open();
}

// Saving and writing keep the document, so nothing asks about unsaved changes here.
void KeyConfigEditorWidget::Save() { logic_.Save(); }

void KeyConfigEditorWidget::Write() { logic_.Write(); }

void KeyConfigEditorWidget::Edit(const QString& path) {
    // The path is passed on only if any unsaved changes may be dropped.
    if (MayDropChanges()) logic_.Edit(path.toStdString());
}

}  // namespace veldo::gui
