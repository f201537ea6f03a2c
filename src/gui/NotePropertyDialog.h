#pragma once
// "Note Property": the velocity and the tick within the beat of one note. Modeless and opened at
// the pointer; OK hands the values over for the note it was opened for, Cancel only hides it.
// Opened without a note, both fields show 0 and are disabled.

#include <QDialog>
#include <functional>

#include "pattern/PatternDocument.h"

class QSpinBox;

namespace veldo::gui {

class NotePropertyDialog : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(const NotePtr& note, int velocity, int tick)>;

    NotePropertyDialog(Apply apply, QWidget* parent = nullptr);

    void ShowFor(NotePtr note, const NoteProperty& values, QPoint globalPos);

    QSpinBox* VelocityBox() const { return velocity_; }
    QSpinBox* TickBox() const { return tick_; }

private:
    void Accept();

    Apply apply_;
    NotePtr note_;
    QSpinBox* velocity_ = nullptr;
    QSpinBox* tick_ = nullptr;
};

}  // namespace veldo::gui
