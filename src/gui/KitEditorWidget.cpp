#include "KitEditorWidget.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "FileListView.h"
#include "GuiSupport.h"

namespace veldo::gui {

// ---- Captions and tooltips of the editor's controls ----------------------------------------
namespace {
// The labels' mnemonics stay clear of the menu bar's (File, Edit, View, Option, Help) and of
// each other's.
namespace caption {
constexpr char kFileName[] = "Fi&le Name:";
constexpr char kKitName[] = "Kit &Name:";
constexpr char kKitVolume[] = "&Kit Volume:";
constexpr char kVoiceId[] = "VoiceID:";
constexpr char kVolume[] = "Vol&ume:";
constexpr char kPan[] = "&Pan:";
constexpr char kReverb[] = "&Reverb:";
constexpr char kPitch[] = "Pi&tch:";
constexpr char kDecay[] = "Decay:";
constexpr char kRepeat[] = "Repeat:";
constexpr char kExclusive[] = "Exclusive:";
constexpr char kOff[] = "OFF";
constexpr char kOn[] = "ON";
constexpr char kGroup1[] = "Group1";
constexpr char kGroup2[] = "Group2";
constexpr char kNew[] = "New";
constexpr char kOpen[] = "Open";
constexpr char kSaveAs[] = "Save As";
constexpr char kModify[] = "Modify";
// Titles of the two boxes; the pad box names the pad its fields show.
constexpr char kKitBox[] = "Kit";
constexpr char kPadBox[] = "Pad";
}  // namespace caption
}  // namespace
// ---------------------------------------------------------------------------------------------

namespace {

constexpr std::size_t Index(KitField field) { return static_cast<std::size_t>(field); }

struct FieldSpec {
    KitField field;
    const char* objectName;
    const char* label;
};

constexpr FieldSpec kKitFields[] = {
    {KitField::FileName, "fileNameEdit", caption::kFileName},
    {KitField::KitName, "kitNameEdit", caption::kKitName},
    {KitField::KitVolume, "kitVolumeEdit", caption::kKitVolume},
};

constexpr FieldSpec kPadFields[] = {
    {KitField::VoiceId, "voiceIdEdit", caption::kVoiceId},
    {KitField::Volume, "volumeEdit", caption::kVolume},
    {KitField::Pan, "panEdit", caption::kPan},
    {KitField::Reverb, "reverbEdit", caption::kReverb},
    {KitField::Pitch, "pitchEdit", caption::kPitch},
    {KitField::Decay, "decayEdit", caption::kDecay},
};

// The Repeat and Exclusive buttons: the pressed one of each group stands out clearly.
constexpr char kLitButtonStyle[] =
    "QPushButton { padding: 3px 14px; border: 1px solid palette(mid); border-radius: 3px;"
    " background: palette(button); }"
    "QPushButton:hover { border-color: palette(highlight); }"
    "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text);"
    " border-color: palette(highlight); font-weight: bold; }";

// Label-field pairs per row of the pad box.
constexpr int kPadFieldsPerRow = 3;

QPushButton* CommandButton(QWidget* parent, const char* objectName, const char* text,
                           const char* themeName, QStyle::StandardPixmap fallback) {
    auto* button =
        new QPushButton(ThemeIcon(themeName, fallback, parent), QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(QString::fromLatin1(text));
    return button;
}

}  // namespace

KitEditorWidget::KitEditorWidget(UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), logic_(dialogs) {
    setObjectName(QStringLiteral("kitEditor"));
    BuildLayout();
    changes_ = logic_.Subscribe([this](ChangeSet changes) { Redraw(changes.bits); });
    Redraw(kKitChangeAll);
}

KitEditorWidget::~KitEditorWidget() = default;

QLineEdit* KitEditorWidget::Field(KitField field) const { return fields_[Index(field)]; }

void KitEditorWidget::BuildLayout() {
    padList_ = new FileListView(this);
    padList_->setObjectName(QStringLiteral("padList"));
    padList_->SetColumns(kKitPadColumns);
    padList_->installEventFilter(this);

    // A line edit per field, with the input limit the logic gives it. Fields go in label-field
    // pairs, three grid columns a pair: label, field and a gap.
    const int gap = fontMetrics().averageCharWidth() * 2;
    const auto makeField = [this, gap](const FieldSpec& def, QGridLayout* grid, int row, int pair) {
        const int column = 3 * pair;
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(def.objectName));
        const std::size_t limit = KitFieldLimit(def.field);
        if (limit > 0) {
            edit->setMaxLength(static_cast<int>(limit));
            // As wide as its longest text and a little more, however large the font.
            const bool name = def.field == KitField::KitName;
            edit->setFixedWidth(FieldWidth(edit, name ? QChar('M') : QChar('8'),
                                           std::max<int>(static_cast<int>(limit) + 1, 4)));
        }
        auto* label = new QLabel(QString::fromLatin1(def.label), this);
        label->setBuddy(edit);
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        grid->setColumnMinimumWidth(column + 2, gap);
        const KitField field = def.field;
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { logic_.SetText(field, text.toStdString()); });
        fields_[Index(field)] = edit;
        return label;
    };

    // The kit: its file, name and volume, and the file buttons.
    auto* kitBox = new QGroupBox(QString::fromLatin1(caption::kKitBox), this);
    kitBox->setObjectName(QStringLiteral("kitBox"));
    auto* kitGrid = new QGridLayout;
    for (int i = 0; i < static_cast<int>(std::size(kKitFields)); ++i)
        makeField(kKitFields[i], kitGrid, 0, i);
    Field(KitField::FileName)->setReadOnly(true);
    // The unsaved mark goes right after the file name, in the gap before Kit Name.
    unsavedMark_ = MakeUnsavedMark(this);
    kitGrid->addWidget(unsavedMark_, 0, 2);
    kitGrid->setColumnStretch(1, 1);  // the file name takes what room there is
    QPushButton* newButton =
        CommandButton(this, "newButton", caption::kNew, "document-new", QStyle::SP_FileIcon);
    QPushButton* openButton = CommandButton(this, "openButton", caption::kOpen, "document-open",
                                            QStyle::SP_DialogOpenButton);
    QPushButton* saveAsButton = CommandButton(this, "saveAsButton", caption::kSaveAs,
                                              "document-save-as", QStyle::SP_DialogSaveButton);
    connect(newButton, &QPushButton::clicked, this, &KitEditorWidget::New);
    connect(openButton, &QPushButton::clicked, this, &KitEditorWidget::Open);
    connect(saveAsButton, &QPushButton::clicked, this, &KitEditorWidget::SaveAs);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(newButton);
    fileButtons->addWidget(openButton);
    fileButtons->addWidget(saveAsButton);
    fileButtons->addStretch(1);
    auto* kitLayout = new QVBoxLayout(kitBox);
    kitLayout->addLayout(kitGrid);
    kitLayout->addLayout(fileButtons);

    // The shown pad: its fields, the Repeat and Exclusive buttons, and Modify.
    auto* padBox = new QGroupBox(QString::fromLatin1(caption::kPadBox), this);
    padBox->setObjectName(QStringLiteral("padBox"));
    padBox_ = padBox;
    auto* padGrid = new QGridLayout;
    for (int i = 0; i < static_cast<int>(std::size(kPadFields)); ++i) {
        QLabel* label =
            makeField(kPadFields[i], padGrid, i / kPadFieldsPerRow, i % kPadFieldsPerRow);
        if (kPadFields[i].field == KitField::Decay) {
            // Decay is carried and tested like the others, but nobody sees or types it.
            label->hide();
            Field(KitField::Decay)->hide();
        }
    }
    // The short fields keep their width; the room left goes after them.
    padGrid->setColumnStretch(3 * kPadFieldsPerRow, 1);

    // The buttons stand for the hidden Repeat and Exclusive texts: one lit per group.
    const auto buttonRow = [this](const char* title, std::initializer_list<const char*> captions,
                                  std::initializer_list<const char*> names, QPushButton** out,
                                  QButtonGroup* group) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QString::fromLatin1(title), this);
        row->addWidget(label);
        int id = 0;
        auto name = names.begin();
        for (const char* text : captions) {
            auto* button = new QPushButton(QString::fromLatin1(text), this);
            button->setObjectName(QString::fromLatin1(*name++));
            button->setCheckable(true);
            button->setAutoDefault(false);
            button->setStyleSheet(QString::fromLatin1(kLitButtonStyle));
            group->addButton(button, id);
            out[id++] = button;
            row->addWidget(button);
        }
        row->addStretch(1);
        return row;
    };
    auto* repeatGroup = new QButtonGroup(this);
    auto* exclusiveGroup = new QButtonGroup(this);
    QHBoxLayout* repeatRow =
        buttonRow(caption::kRepeat, {caption::kOff, caption::kOn},
                  {"repeatOffButton", "repeatOnButton"}, repeatButtons_.data(), repeatGroup);
    QHBoxLayout* exclusiveRow =
        buttonRow(caption::kExclusive, {caption::kOff, caption::kGroup1, caption::kGroup2},
                  {"exclusiveOffButton", "exclusiveGroup1Button", "exclusiveGroup2Button"},
                  exclusiveButtons_.data(), exclusiveGroup);
    // The two captions line up, whichever is the wider.
    auto* repeatLabel = qobject_cast<QLabel*>(repeatRow->itemAt(0)->widget());
    auto* exclusiveLabel = qobject_cast<QLabel*>(exclusiveRow->itemAt(0)->widget());
    const int captionWidth =
        std::max(repeatLabel->sizeHint().width(), exclusiveLabel->sizeHint().width());
    repeatLabel->setMinimumWidth(captionWidth);
    exclusiveLabel->setMinimumWidth(captionWidth);
    connect(repeatGroup, &QButtonGroup::idClicked, this,
            [this](int id) { logic_.PressRepeat(id == 1 ? RepeatButton::On : RepeatButton::Off); });
    connect(exclusiveGroup, &QButtonGroup::idClicked, this, [this](int id) {
        logic_.PressExclusive(id == 2   ? ExclusiveButton::Group2
                              : id == 1 ? ExclusiveButton::Group1
                                        : ExclusiveButton::Off);
    });

    QPushButton* modifyButton = CommandButton(this, "modifyButton", caption::kModify,
                                              "document-edit", QStyle::SP_DialogApplyButton);
    connect(modifyButton, &QPushButton::clicked, this, &KitEditorWidget::Modify);
    auto* modifyRow = new QHBoxLayout;
    modifyRow->addStretch(1);
    modifyRow->addWidget(modifyButton);

    auto* padLayout = new QVBoxLayout(padBox);
    padLayout->addLayout(padGrid);
    padLayout->addLayout(repeatRow);
    padLayout->addLayout(exclusiveRow);
    padLayout->addStretch(1);
    padLayout->addLayout(modifyRow);

    auto* boxes = new QVBoxLayout;
    boxes->addWidget(kitBox);
    boxes->addWidget(padBox, 1);

    auto* editor = new QHBoxLayout(this);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->addWidget(padList_);
    editor->addLayout(boxes, 1);

    connect(padList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (redrawing_) return;
        forwarding_ = true;
        logic_.SetSelection(padList_->SelectedRows());
        forwarding_ = false;
    });
    // The current row is the pad the fields show and Modify writes, however it moved (Home,
    // End, Page Down, a Ctrl- or Shift-click). The selection is the list's to change here.
    connect(padList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (redrawing_ || !current) return;
        logic_.ShowCurrentRow(padList_->indexOfTopLevelItem(current));
    });
    connect(padList_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) logic_.ClickRow(index.row());
    });
}

// ---- Drawing ----------------------------------------------------------------------------------

void KitEditorWidget::Redraw(unsigned what) {
    const std::vector<KitPadRow>& rows = logic_.PadRows();
    if (what & kKitChangeRows) {
        redrawing_ = true;
        if (padList_->RowCount() != static_cast<int>(rows.size())) {
            std::vector<std::vector<std::string>> cells;
            for (const KitPadRow& row : rows) cells.push_back({row.pad, row.instrument});
            padList_->SetRows(cells);
        } else {
            for (int r = 0; r < padList_->RowCount(); ++r) {
                const KitPadRow& row = rows[static_cast<std::size_t>(r)];
                padList_->SetCell(r, 0, ToQt(row.pad));
                padList_->SetCell(r, 1, ToQt(row.instrument));
            }
        }
        redrawing_ = false;
    }
    // A selection the list itself made is drawn already.
    if ((what & (kKitChangeSelection | kKitChangeRows)) && !forwarding_) RedrawSelection();
    if (what & (kKitChangeFields | kKitChangeShownPad)) RedrawPad();
    // The list's current row is the shown pad's (Open shows Pad 1 and keeps the selection).
    QTreeWidgetItem* shown = padList_->topLevelItem(logic_.ShownRow());
    if ((what & kKitChangeShownPad) && shown && padList_->currentItem() != shown) {
        redrawing_ = true;
        padList_->setCurrentItem(shown, 0, QItemSelectionModel::NoUpdate);
        redrawing_ = false;
    }
    ShowModified();
}

void KitEditorWidget::RedrawPad() {
    for (std::size_t i = 0; i < kKitFieldCount; ++i) {
        QLineEdit* edit = fields_[i];
        if (!edit) continue;
        const QString text = ToQt(logic_.Text(static_cast<KitField>(i)));
        // Only a changed text is set, so the cursor of the field being typed in stays.
        if (edit->text() != text) edit->setText(text);
    }
    const std::vector<KitPadRow>& rows = logic_.PadRows();
    repeatButtons_[logic_.LitRepeat() == RepeatButton::On ? 1 : 0]->setChecked(true);
    exclusiveButtons_[static_cast<std::size_t>(logic_.LitExclusive())]->setChecked(true);

    const int shown = logic_.ShownRow();
    padBox_->setTitle(shown >= 0 && static_cast<std::size_t>(shown) < rows.size()
                          ? ToQt(rows[static_cast<std::size_t>(shown)].pad)
                          : QString::fromLatin1(caption::kPadBox));
    ShowModified();
}

void KitEditorWidget::ShowModified() {
    const bool modified = logic_.IsModified();
    unsavedMark_->setVisible(modified);
    if (modified == shownModified_) return;
    shownModified_ = modified;
    emit modifiedChanged(modified);
}

bool KitEditorWidget::MayDropChanges() { return logic_.MayDropChanges(); }

void KitEditorWidget::RedrawSelection() {
    redrawing_ = true;
    const std::vector<int>& selection = logic_.Selection();
    for (int r = 0; r < padList_->RowCount(); ++r)
        padList_->SetRowSelected(r, std::binary_search(selection.begin(), selection.end(), r));
    redrawing_ = false;
}

// ---- Buttons ----------------------------------------------------------------------------------

void KitEditorWidget::New() {
    if (MayDropChanges()) logic_.New();
}

void KitEditorWidget::Open() {
    if (MayDropChanges()) logic_.Open();
}

void KitEditorWidget::SaveAs() { logic_.SaveAs(); }

void KitEditorWidget::Modify() { logic_.Modify(); }

void KitEditorWidget::Edit(const QString& path) {
    if (!MayDropChanges()) return;
    if (!logic_.Edit(path.toStdString())) return;
    padList_->ScrollToRow(0);
    Field(KitField::KitName)->setFocus(Qt::OtherFocusReason);
}

// ---- Keys -------------------------------------------------------------------------------------

bool KitEditorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == padList_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Up and Down step through the pads one at a time; with a modifier they keep the
        // list's own meaning (extending the selection).
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && key->key() == Qt::Key_Up) {
            ArrowTo(logic_.ArrowUp());
            return true;
        }
        if (plain && key->key() == Qt::Key_Down) {
            ArrowTo(logic_.ArrowDown());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KitEditorWidget::ArrowTo(int row) {
    // The logic's push made the row the current one.
    if (QTreeWidgetItem* item = padList_->topLevelItem(row)) padList_->scrollToItem(item);
}

}  // namespace veldo::gui
