#pragma once
// The Kit page's editor, below the page's two lists: the pad list of the 15 triggers, the kit's
// and the shown pad's fields, the Repeat and Exclusive buttons, and New, Open, Save As and
// Modify. It forwards every typed text, click and selection change to KitEditor and redraws
// what the logic pushes as changed, whoever changed it; messages and file dialogs go through
// the user-dialog seam.

#include <QString>
#include <QWidget>
#include <array>

#include "EditedDocument.h"
#include "common/ChangeSet.h"
#include "kit/KitEditor.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veldo::gui {

class FileListView;

class KitEditorWidget : public QWidget, public EditedDocument {
    Q_OBJECT
public:
    explicit KitEditorWidget(UserDialogs& dialogs, QWidget* parent = nullptr);
    ~KitEditorWidget() override;

    KitEditor& Logic() { return logic_; }
    const KitEditor& Logic() const { return logic_; }
    FileListView* PadList() const { return padList_; }
    // The line edit of a field (Repeat and Exclusive have none: their buttons stand for them).
    QLineEdit* Field(KitField field) const;

    QLabel* UnsavedMark() const { return unsavedMark_; }
    bool IsModified() const override { return logic_.IsModified(); }
    bool MayDropChanges() override;

signals:
    // The kit came to hold unsaved changes, or no longer does.
    void modifiedChanged(bool modified);

public slots:
    void New();
    void Open();
    void SaveAs();
    void Modify();
    // The page's Edit: loads `path` and puts the input focus into Kit Name.
    void Edit(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    // What the logic pushed: fields, Instrument cells, selection, the current row and the lit
    // buttons.
    void Redraw(unsigned what);
    // The fields, the lit buttons and the pad box's title: the shown pad.
    void RedrawPad();
    void RedrawSelection();
    // The unsaved mark, and modifiedChanged when it changes.
    void ShowModified();
    void ArrowTo(int row);

    KitEditor logic_;
    FileListView* padList_ = nullptr;
    QGroupBox* padBox_ = nullptr;  // titled with the pad its fields show
    std::array<QLineEdit*, kKitFieldCount> fields_{};
    std::array<QPushButton*, 2> repeatButtons_{};     // OFF, ON
    std::array<QPushButton*, 3> exclusiveButtons_{};  // OFF, Group1, Group2
    bool redrawing_ = false;
    QLabel* unsavedMark_ = nullptr;
    bool shownModified_ = false;  // selection changes made by a redraw are not the user's
    // The list's own selection change is being handed to the logic: no need to draw it back.
    bool forwarding_ = false;
    // Last: dropped first, so no push reaches a widget half gone.
    ChangeNotifier::Subscription changes_;
};

}  // namespace veldo::gui
