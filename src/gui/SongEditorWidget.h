#pragma once
// The Song page's editor, below the page's two lists: the step list, the song's and the step's
// fields with New, Open, Save As, Add, Modify and Delete, the Play, Stop and Loop Mode buttons,
// and the folder for playing songs. Editing is SongEditor's and playing SongPlayer's; the widget
// forwards every typed text, click and selection and redraws what the logic pushes as changed,
// whoever changed it.

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "EditedDocument.h"
#include "keymap/NoteTable.h"
#include "song/SongEditor.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace veldo {
class SongPlayer;
}

namespace veldo::gui {

struct AppContext;
class FileListView;

class SongEditorWidget : public QWidget, public EditedDocument {
    Q_OBJECT
public:
    explicit SongEditorWidget(AppContext& app, QWidget* parent = nullptr);
    ~SongEditorWidget() override;

    SongEditor& Logic() { return logic_; }
    SongPlayer& Player() { return *player_; }
    FileListView* StepList() const { return stepList_; }
    QLineEdit* Field(SongField field) const;
    QComboBox* KindBox() const { return kindBox_; }
    QAbstractButton* PlayButton() const;
    QAbstractButton* LoopButton() const;
    QLineEdit* FolderField() const { return folder_; }
    // Whether the list may follow the step playing now; the main window clears it while it
    // changes state (minimised, maximised, restored).
    void SetDisplayGate(std::function<bool()> gate) { displayGate_ = std::move(gate); }

    QLabel* UnsavedMark() const { return unsavedMark_; }
    bool IsModified() const override { return logic_.IsModified(); }
    bool MayDropChanges() override { return logic_.MayDropChanges(); }

signals:
    // The song came to hold unsaved changes, or no longer does.
    void modifiedChanged(bool modified);

public slots:
    // The page's Edit: stops playing and loads the local file the page handed over.
    void Edit(const QString& path);
    void New();
    void Open();
    void SaveAs();
    void Add();
    void Modify();
    void Delete();
    // Play, pause, and Play again (which starts anew from the first step).
    void TogglePlay();
    void Stop();
    // "Export Audio...": the song, once through, through the built-in drum synth to a file.
    void ExportAudio();
    void ChoosePlayFolder();
    // Writes the song as a MIDI file, as veldoctl export-midi does.
    void ExportMidi();

private:
    void BuildLayout();
    QWidget* BuildSongBox();
    QWidget* BuildStepBox();
    QWidget* BuildTransportRow();
    QWidget* BuildFolderBox();
    // Redraws what the logic's change mask names.
    void Redraw(unsigned what);
    void RedrawFields();
    void RedrawRows();
    void RedrawSelection();
    void RedrawTransport();
    // The unsaved mark, and modifiedChanged when it changes.
    void ShowModified();
    // The redraw timer and the end of a run: the selection follows the step playing.
    void FollowPlayer();
    // A row the user made current or clicked shows its step in the fields.
    void ShowRow(int row);

    AppContext& app_;
    SongEditor logic_;
    std::unique_ptr<SongPlayer> player_;
    std::function<bool()> displayGate_;

    FileListView* stepList_ = nullptr;
    std::array<QLineEdit*, kSongFieldCount> fields_{};
    QComboBox* kindBox_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* modify_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* stop_ = nullptr;
    QToolButton* loop_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLabel* stepCount_ = nullptr;
    QTimer* followTimer_ = nullptr;
    // Selection changes made by a redraw are not the user's.
    bool redrawing_ = false;
    QLabel* unsavedMark_ = nullptr;
    bool shownModified_ = false;
    // The list's own selection change is being handed to the logic: no need to draw it back.
    bool forwarding_ = false;
    // Last: dropped first, so no push reaches a widget half gone.
    ChangeNotifier::Subscription changes_;
};

}  // namespace veldo::gui
