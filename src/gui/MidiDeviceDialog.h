#pragma once
// Option > Midi Device: the MIDI output and input ports that carry all traffic with the
// module, each list in port order so that a row number is a port index, and what the players
// and auditions play through: the module's MIDI output or the built-in drum synth (file
// transfers always use the module's ports). Update lists the ports again. OK only closes the
// dialog; the main window applies the choice (and refuses ports whose names hold "VIRTUAL").

#include <QDialog>
#include <QString>

class QListWidget;
class QRadioButton;

namespace veldo {
class MidiPort;
}

namespace veldo::gui {

class MidiDeviceDialog : public QDialog {
    Q_OBJECT
public:
    // Lists the ports of `port` afresh and selects the rows of the current indexes.
    MidiDeviceDialog(MidiPort& port, int currentInput, int currentOutput, QWidget* parent);

    // The chosen rows (-1 when a list has no selection) and their names ("" then).
    int InputRow() const;
    int OutputRow() const;
    QString InputName() const;
    QString OutputName() const;

    QListWidget* InputList() const { return inputs_; }
    QListWidget* OutputList() const { return outputs_; }

    // Play through: the module's MIDI output (false) or the built-in drum synth (true).
    void SetPlayThroughSynth(bool synth);
    bool PlayThroughSynth() const;
    QRadioButton* ModuleButton() const { return module_; }
    QRadioButton* SynthButton() const { return synth_; }

public slots:
    // Lists the ports again and selects the rows of the current indexes.
    void Update();

private:
    MidiPort& port_;
    const int currentInput_;
    const int currentOutput_;
    QListWidget* outputs_ = nullptr;
    QListWidget* inputs_ = nullptr;
    QRadioButton* module_ = nullptr;
    QRadioButton* synth_ = nullptr;
};

}  // namespace veldo::gui
