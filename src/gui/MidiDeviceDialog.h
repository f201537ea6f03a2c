#pragma once
// Option > Midi Device: the MIDI output and input ports that carry all traffic with the
// module, each list in port order so that a row number is a port index, and what the players
// and auditions play through: the module's MIDI output or the built-in drum synth (file
// transfers always use the module's ports). Update lists the ports again (the window also
// calls it whenever ports come or go); Find Module, when the window gives it a search, looks
// for the module on every pair of ports and selects the pair that answers. OK only closes the
// dialog; the main window applies the choice (and refuses ports whose names hold "VIRTUAL").

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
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

    // Shows Find Module, which calls `find`; the outcome comes back through ShowFoundModule.
    void EnableFindModule(std::function<void()> find);
    QPushButton* FindButton() const { return find_; }
    QLabel* FindResult() const { return findResult_; }

public slots:
    // Lists the ports again, keeping the rows the user selected (by name) where they are still
    // listed, else selecting the rows of the current indexes.
    void Update();
    // A search ended: the rows of the pair that answered are selected; none: it is said so.
    void ShowFoundModule(bool found, const QString& in, const QString& out);

private:
    MidiPort& port_;
    const int currentInput_;
    const int currentOutput_;
    QListWidget* outputs_ = nullptr;
    QListWidget* inputs_ = nullptr;
    QRadioButton* module_ = nullptr;
    QRadioButton* synth_ = nullptr;
    QPushButton* find_ = nullptr;
    QLabel* findResult_ = nullptr;
    std::function<void()> search_;
    bool listed_ = false;
};

}  // namespace veldo::gui
