#include "MidiDeviceDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/Messages.h"
#include "midi/MidiPort.h"

namespace veldo::gui {

namespace {

QListWidget* MakeList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(list->fontMetrics().averageCharWidth() * 36,
                         list->fontMetrics().height() * 8);
    return list;
}

int ChosenRow(const QListWidget* list) {
    const auto selected = list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

}  // namespace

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

    auto* row = new QHBoxLayout;
    row->addWidget(update);
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(playThrough);
    layout->addLayout(row);

    Update();
}

void MidiDeviceDialog::Update() {
    outputs_->clear();
    inputs_->clear();
    port_.EnumerateDevices();
    for (unsigned i = 0; i < port_.GetOutputCount(); ++i)
        outputs_->addItem(QString::fromStdString(port_.OutputName(i)));
    for (unsigned i = 0; i < port_.GetInputCount(); ++i)
        inputs_->addItem(QString::fromStdString(port_.InputName(i)));
    if (QListWidgetItem* item = outputs_->item(currentOutput_)) outputs_->setCurrentItem(item);
    if (QListWidgetItem* item = inputs_->item(currentInput_)) inputs_->setCurrentItem(item);
}

void MidiDeviceDialog::SetPlayThroughSynth(bool synth) {
    (synth ? synth_ : module_)->setChecked(true);
}

bool MidiDeviceDialog::PlayThroughSynth() const { return synth_->isChecked(); }

int MidiDeviceDialog::InputRow() const { return ChosenRow(inputs_); }
int MidiDeviceDialog::OutputRow() const { return ChosenRow(outputs_); }

QString MidiDeviceDialog::InputName() const {
    const int row = InputRow();
    return row < 0 ? QString() : inputs_->item(row)->text();
}

QString MidiDeviceDialog::OutputName() const {
    const int row = OutputRow();
    return row < 0 ? QString() : outputs_->item(row)->text();
}

}  // namespace veldo::gui
