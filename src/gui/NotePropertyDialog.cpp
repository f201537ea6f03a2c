/*
 * A small modeless editor for one note's velocity and tick. The constructor builds a three-row
 * grid and keeps the Apply callback. ShowFor stores the note, loads its values and places the
 * window at the given point. Accept hands the spin boxes' values back through the callback for the
 * note last passed to ShowFor.
 */
#include "NotePropertyDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <utility>

#include "GuiSupport.h"

namespace veldo::gui {

namespace {
namespace caption {
constexpr char kTitle[] = "Note Property";
constexpr char kVelocity[] = "&Velocity:";
constexpr char kVelocityRange[] = "(0-127)";
constexpr char kTicks[] = "&Ticks:";
constexpr char kTicksRange[] = "(0-191)";
}  // namespace caption
}  // namespace

NotePropertyDialog::NotePropertyDialog(Apply apply, QWidget* parent)
    : QDialog(parent), apply_(std::move(apply)) {
    setObjectName(QStringLiteral("NotePropertyDialog"));
    setWindowTitle(QString::fromLatin1(caption::kTitle));
    // Modeless, so the grid behind stays usable while it is open; each ShowFor reuses this one
    // window and replaces the stored note.
    setModal(false);
    auto* grid = new QGridLayout(this);
    velocity_ = new QSpinBox(this);
    velocity_->setObjectName(QStringLiteral("Velocity"));
    velocity_->setRange(0, kMaxNoteVelocity);
    tick_ = new QSpinBox(this);
    tick_->setObjectName(QStringLiteral("Ticks"));
    tick_->setRange(0, kMaxNoteTick);
    auto* velocityLabel = new QLabel(QString::fromLatin1(caption::kVelocity), this);
    velocityLabel->setBuddy(velocity_);
    auto* tickLabel = new QLabel(QString::fromLatin1(caption::kTicks), this);
    tickLabel->setBuddy(tick_);
    grid->addWidget(velocityLabel, 0, 0);
    grid->addWidget(velocity_, 0, 1);
    grid->addWidget(new QLabel(QString::fromLatin1(caption::kVelocityRange), this), 0, 2);
    grid->addWidget(tickLabel, 1, 0);
    grid->addWidget(tick_, 1, 1);
    grid->addWidget(new QLabel(QString::fromLatin1(caption::kTicksRange), this), 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 2, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &NotePropertyDialog::Accept);
    // Cancel hides rather than rejects, so the window and its stored note stay in place until the
    // next ShowFor.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
}

void NotePropertyDialog::ShowFor(NotePtr note, const NoteProperty& values, QPoint globalPos) {
    note_ = std::move(note);
    velocity_->setValue(values.velocity);
    tick_->setValue(values.tick);
    velocity_->setEnabled(values.enabled);
    tick_->setEnabled(values.enabled);
    // The size is recomputed before moving, so the window is placed at the pointer with its final
    // size.
    adjustSize();
    move(globalPos);
    show();
    raise();
    activateWindow();
    // Focus and a full selection go to velocity, so typing replaces the value at once.
    velocity_->setFocus();
    velocity_->selectAll();
}

void NotePropertyDialog::Accept() {
    // With no note stored, OK applies nothing and only hides the window.
    if (note_) apply_(note_, velocity_->value(), tick_->value());
    hide();
}

}  // namespace veldo::gui
