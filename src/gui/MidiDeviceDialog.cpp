/*
 * Shows the port's output and input names in two single-selection lists, a play-through choice
 * between the module and the synth, and an optional button that searches for the module. Update
 * re-reads the names from the port and keeps the user's pick across refreshes, falling back to the
 * rows passed in. A search callback installed through EnableFindModule runs on the button, and
 * ShowFoundModule reports its outcome and selects the ports it found. After the dialog closes,
 * callers read the chosen rows, names and play-through setting.
 */
#include "MidiDeviceDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "GuiSupport.h"
#include "common/Messages.h"
#include "midi/MidiPort.h"

namespace veldo::gui {

namespace {

// The minimum size is about 36 average characters wide and 8 text lines high, so typical port
// names fit without scrolling.
QListWidget* MakeList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(list->fontMetrics().averageCharWidth() * 36,
                         list->fontMetrics().height() * 8);
    return list;
}

// Returns the first selected row, or -1 when nothing is selected. This -1 is what InputRow and
// OutputRow pass on.
int ChosenRow(const QListWidget* list) {
    const auto selected = list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Selects the row showing `name`; false when none does.
bool SelectNamed(QListWidget* list, const QString& name) {
    // An empty name matches nothing, so Update falls back to the stored row index.
    if (name.isEmpty()) return false;
    // Only exact text matches count; when several rows show the same name, the first one is
    // selected.
    const auto items = list->findItems(name, Qt::MatchExactly);
    if (items.isEmpty()) return false;
    list->setCurrentItem(items.first());
    return true;
}

}  // namespace

// `currentInput` and `currentOutput` are row indices. They are used only when no earlier pick is
// found in the refreshed lists.
MidiDeviceDialog::MidiDeviceDialog(MidiPort& port, int currentInput, int currentOutput,
                                   QWidget* parent)
    : QDialog(parent), port_(port), currentInput_(currentInput), currentOutput_(currentOutput) {
    setObjectName(QStringLiteral("MidiDeviceDialog"));
    setWindowTitle(QStringLiteral("Midi Device"));

    outputs_ = MakeList(QStringLiteral("OutputList"), this);
    inputs_ = MakeList(QStringLiteral("InputList"), this);
    auto* outLabel = new QLabel(QStringLiteral("Midi Port Out"), this);
    auto* inLabel = new QLabel(QStringLiteral("Midi Port In"), this);
    outLabel->setBuddy(outputs_);
    inLabel->setBuddy(inputs_);

    auto* lists = new QGridLayout;
    lists->addWidget(outLabel, 0, 0);
    lists->addWidget(inLabel, 0, 1);
    lists->addWidget(outputs_, 1, 0);
    lists->addWidget(inputs_, 1, 1);

    auto* playThrough = new QGroupBox(QStringLiteral("Play through"), this);
    playThrough->setObjectName(QStringLiteral("PlayThrough"));
    playThrough->setToolTip(
        QStringLiteral("Where the players and the pad auditions sound; file transfers always "
                       "use the module's ports"));
    module_ = new QRadioButton(QStringLiteral("The module (Midi Port Out)"), playThrough);
    module_->setObjectName(QStringLiteral("PlayThroughModule"));
    synth_ = new QRadioButton(
        QString::fromLatin1(msg::kSynthName.data(), static_cast<int>(msg::kSynthName.size())),
        playThrough);
    synth_->setObjectName(QStringLiteral("PlayThroughSynth"));
    // The module is the default until SetPlayThroughSynth says otherwise.
    module_->setChecked(true);
    auto* choice = new QHBoxLayout(playThrough);
    choice->addWidget(module_);
    choice->addWidget(synth_);
    choice->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* update = new QPushButton(QStringLiteral("Update"), this);
    update->setObjectName(QStringLiteral("UpdateButton"));
    connect(update, &QPushButton::clicked, this, &MidiDeviceDialog::Update);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    find_ = new QPushButton(ToQt(msg::kFindModule), this);
    find_->setObjectName(QStringLiteral("FindModuleButton"));
    find_->setToolTip(QStringLiteral("Look for the module on every pair of ports and select it"));
    // Stays hidden until EnableFindModule receives a non-empty callback.
    find_->hide();
    findResult_ = new QLabel(this);
    findResult_->setObjectName(QStringLiteral("FindModuleResult"));
    findResult_->setTextFormat(Qt::PlainText);
    // The button is re-enabled only by ShowFoundModule, so every search must end in a call to it
    // or the button stays disabled.
    connect(find_, &QPushButton::clicked, this, [this] {
        if (!search_) return;
        find_->setEnabled(false);
        findResult_->setText(ToQt(msg::kPortSearching));
        search_();
    });

    auto* row = new QHBoxLayout;
    row->addWidget(update);
    row->addWidget(find_);
    row->addWidget(findResult_, 1);
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(playThrough);
    layout->addLayout(row);

    // On this first call `listed_` is still false, so no pick is kept and the rows passed to the
    // constructor are selected.
    Update();
}

void MidiDeviceDialog::Update() {
    // What the user picked stays picked while the lists change around it.
    const QString pickedOut = listed_ ? OutputName() : QString();
    const QString pickedIn = listed_ ? InputName() : QString();
    outputs_->clear();
    inputs_->clear();
    // The port's device list is refreshed before its names are copied in.
    port_.EnumerateDevices();
    for (const std::string& name : port_.OutputNames())
        outputs_->addItem(QString::fromStdString(name));
    for (const std::string& name : port_.InputNames())
        inputs_->addItem(QString::fromStdString(name));
    // For example, if the picked output is gone after the refresh and `currentOutput_` is 2, row 2
    // is selected when it exists. An index out of range, such as -1, yields no item and leaves
    // nothing selected.
    if (!SelectNamed(outputs_, pickedOut))
        if (QListWidgetItem* item = outputs_->item(currentOutput_)) outputs_->setCurrentItem(item);
    if (!SelectNamed(inputs_, pickedIn))
        if (QListWidgetItem* item = inputs_->item(currentInput_)) inputs_->setCurrentItem(item);
    listed_ = true;
}

void MidiDeviceDialog::EnableFindModule(std::function<void()> find) {
    search_ = std::move(find);
    find_->setVisible(static_cast<bool>(search_));
}

void MidiDeviceDialog::ShowFoundModule(bool found, const QString& in, const QString& out) {
    find_->setEnabled(true);
    if (!found) {
        findResult_->setText(ToQt(msg::kModuleNotFound));
        return;
    }
    // The lists are refreshed first so a newly appeared port can be listed. A name the port does
    // not list leaves the selection Update made.
    Update();
    SelectNamed(inputs_, in);
    SelectNamed(outputs_, out);
    // Shows a single name when the input and output share it, otherwise "input / output".
    findResult_->setText(in == out ? in : in + QStringLiteral(" / ") + out);
}

void MidiDeviceDialog::SetPlayThroughSynth(bool synth) {
    (synth ? synth_ : module_)->setChecked(true);
}

bool MidiDeviceDialog::PlayThroughSynth() const { return synth_->isChecked(); }

int MidiDeviceDialog::InputRow() const { return ChosenRow(inputs_); }
int MidiDeviceDialog::OutputRow() const { return ChosenRow(outputs_); }

QString MidiDeviceDialog::InputName() const {
    const int row = InputRow();
    // An empty string stands for "no row chosen".
    return row < 0 ? QString() : inputs_->item(row)->text();
}

QString MidiDeviceDialog::OutputName() const {
    const int row = OutputRow();
    return row < 0 ? QString() : outputs_->item(row)->text();
}

}  // namespace veldo::gui
