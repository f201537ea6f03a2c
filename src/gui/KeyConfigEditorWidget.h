#pragma once
// The Configuration page's editor, below the page's two lists: the mapping table of the 15 pad
// triggers and their MIDI notes, the Midi Note and Configure Name fields, the current mapping
// file, and Default, Open, Save and Write. It forwards every typed text, click and selection
// change to KeyConfigEditor and redraws what the logic pushes as changed, whoever changed it.
// The mapping it shows is the
// program's configure file for playing: each load and save sets the ConfigureFile setting (and
// writes it to the settings file) and reloads the playback note table.

#include <QString>
#include <QWidget>

#include "AppContext.h"
#include "EditedDocument.h"
#include "common/ChangeSet.h"
#include "keymap/KeyConfigEditor.h"

class QLabel;
class QLineEdit;

namespace veldo::gui {

class FileListView;

class KeyConfigEditorWidget : public QWidget, public EditedDocument {
    Q_OBJECT
public:
    // Page creation: the default mapping, then the file the ConfigureFile setting names is
    // loaded without a message whatever stops it.
    explicit KeyConfigEditorWidget(AppContext& app, QWidget* parent = nullptr);
    ~KeyConfigEditorWidget() override;

    KeyConfigEditor& Logic() { return logic_; }
    const KeyConfigEditor& Logic() const { return logic_; }
    FileListView* Table() const { return table_; }
    QLineEdit* MidiNoteField() const { return midiNote_; }
    QLineEdit* ConfigureNameField() const { return configureName_; }
    QLabel* CurrentFileLabel() const { return fileLabel_; }

    QLabel* UnsavedMark() const { return unsavedMark_; }
    bool IsModified() const override { return logic_.IsModified(); }
    bool MayDropChanges() override;

public slots:
    void Default();
    void Open();
    void Save();
    void Write();
    // The page's Edit: loads the local file `path`.
    void Edit(const QString& path);

signals:
    // Default loaded the factory file: the page makes its last local row current.
    void factoryFileLoaded();
    // The mapping came to hold unsaved changes, or no longer does.
    void modifiedChanged(bool modified);

private:
    void BuildLayout();
    // What the logic pushed: rows, selection, fields and the file label.
    void Redraw(unsigned what);
    // The unsaved mark, and modifiedChanged when it changes.
    void ShowModified();

    AppContext& app_;
    KeyConfigEditor logic_;
    FileListView* table_ = nullptr;
    QLineEdit* midiNote_ = nullptr;
    QLineEdit* configureName_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    bool redrawing_ = false;
    QLabel* unsavedMark_ = nullptr;
    bool shownModified_ = false;  // selection changes made by a redraw are not the user's
    // Last: dropped first, so no push reaches a widget half gone.
    ChangeNotifier::Subscription changes_;
};

}  // namespace veldo::gui
