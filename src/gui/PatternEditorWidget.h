#pragma once
// The Pattern page's editor, below the page's two lists: the section buttons, Open, Save and
// New, the length, name, kit and channel fields, the Paint and Zoom tools, the transport strip
// and the grid. The pattern is a PatternDocument and the grid's gestures, zoom, scroll and
// selection a PatternGridController; the widget forwards its controls to them and redraws what
// the document pushes as changed, whoever changed it. Playing is a PlayerRunner fed with a
// snapshot of the shown section after every change of it, sending through the program's MIDI
// output.

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "EditedDocument.h"
#include "common/ChangeSet.h"
#include "pattern/PatternDocument.h"
#include "pattern/PatternGridController.h"
#include "player/Schedule.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;

namespace veldo {
class PatternPassSource;
class PlayerRunner;
}  // namespace veldo

namespace veldo::gui {

struct AppContext;
class DragValueDisplay;
class NotePropertyDialog;
class PatternGridWidget;

class PatternEditorWidget : public QWidget, public EditedDocument {
    Q_OBJECT
public:
    explicit PatternEditorWidget(AppContext& app, QWidget* parent = nullptr);
    ~PatternEditorWidget() override;

    PatternDocument& Document() { return document_; }
    PatternGridController& Controller() { return controller_; }
    PlayerRunner& Player() { return *runner_; }
    PatternGridWidget* Grid() const { return grid_; }
    QLineEdit* LengthField() const { return length_; }
    QLineEdit* NameField() const { return name_; }
    QSpinBox* KitField() const { return kit_; }
    QSpinBox* ChannelField() const { return channel_; }
    QAbstractButton* SectionButton(int section) const;
    QAbstractButton* PlayButton() const;
    QAbstractButton* LoopButton() const;
    DragValueDisplay* TempoDisplay() const { return tempo_; }
    DragValueDisplay* VolumeDisplay() const { return volume_; }
    QSlider* PositionSlider() const { return position_; }
    NotePropertyDialog* NoteDialog() const { return noteDialog_; }
    QMenu* ContextMenu() const { return contextMenu_; }
    QLabel* UnsavedMark() const { return unsavedMark_; }
    QAbstractButton* UndoButton() const;
    QAbstractButton* RedoButton() const;
    bool IsModified() const override { return document_.IsModified(); }
    bool MayDropChanges() override;
    // Whether the play cursor may move now; the main window clears it while it changes state
    // (minimised, maximised, restored).
    void SetDisplayGate(std::function<bool()> gate) { displayGate_ = std::move(gate); }

public slots:
    // The page's Edit: loads the local file the page handed over.
    void Edit(const QString& path);
    void New();
    void Open();
    void Save();
    // One step back or forward in the history (the buttons, Ctrl+Z and the Edit menu).
    void Undo();
    void Redo();
    // Takes a MIDI file into the shown section as one undoable step (asking for the file when
    // none is given), and reports what was left out in one message.
    void ImportMidi(const QString& path = {});
    // Writes the shown section as a MIDI file, as veldoctl export-midi does.
    void ExportMidi();
    // Play, pause and resume; the space bar on the Pattern page calls it too.
    void TogglePlay();
    void Stop();
    // "Export Audio...": the shown section, once, through the built-in drum synth to a file.
    void ExportAudio();

signals:
    // A note was sent to audition a row (tests).
    void auditioned(int row, int velocity);
    // The pattern came to hold unsaved changes, or no longer does.
    void modifiedChanged(bool modified);

private:
    void BuildLayout();
    QWidget* BuildFieldsRow();
    QWidget* BuildToolsRow();
    void BuildShortcuts();
    // What the document pushed: the player's snapshot when the shown section changed, and the
    // fields.
    void DocumentChanged(ChangeSet changes);
    void RedrawFields();
    // The unsaved mark, and modifiedChanged when it changes.
    void ShowModified();
    void RedrawTransport();
    void MoveCursor();
    void Audition(int row, AuditionSource source);
    // After Open or Edit loaded a file.
    void Loaded();
    // One pass of the shown section as the player sends it: what the exports write.
    RunSchedule ShownSectionRun();
    void SetChannel(int channel);

    AppContext& app_;
    PatternDocument document_;
    PatternGridController controller_;
    std::shared_ptr<PatternPassSource> source_;
    std::unique_ptr<PlayerRunner> runner_;
    std::uint32_t playLength_ = 0;
    std::function<bool()> displayGate_;

    std::array<QAbstractButton*, 4> sections_{};
    QLineEdit* length_ = nullptr;
    QLineEdit* name_ = nullptr;
    QSpinBox* kit_ = nullptr;
    QSpinBox* channel_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* unsavedMark_ = nullptr;
    bool shownModified_ = false;
    QToolButton* midiFile_ = nullptr;
    QToolButton* paint_ = nullptr;
    QToolButton* zoom_ = nullptr;
    QToolButton* undo_ = nullptr;
    QToolButton* redo_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* stop_ = nullptr;
    QToolButton* loop_ = nullptr;
    DragValueDisplay* tempo_ = nullptr;
    DragValueDisplay* volume_ = nullptr;
    QSlider* position_ = nullptr;
    QLabel* noteCount_ = nullptr;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    PatternGridWidget* grid_ = nullptr;
    NotePropertyDialog* noteDialog_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QTimer* cursorTimer_ = nullptr;
    bool redrawing_ = false;
    // Last: dropped first, so no push reaches a widget half gone.
    ChangeNotifier::Subscription documentChanges_;
};

}  // namespace veldo::gui
