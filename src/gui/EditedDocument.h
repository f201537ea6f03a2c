#pragma once
// What the main window asks of each page's editor about its document: whether it holds
// changes not yet saved, and whether it may be dropped (the editor asks "Save changes to
// NAME?" when it holds some). Each editor also shows the unsaved mark beside its file name and
// signals modifiedChanged when that changes.

#include <QLabel>

namespace veldo::gui {

class EditedDocument {
public:
    virtual ~EditedDocument() = default;
    virtual bool IsModified() const = 0;
    // Before the document is dropped (the program closes): true when it may go.
    virtual bool MayDropChanges() = 0;
};

// The mark an editor shows beside its file name while its document holds unsaved changes;
// hidden until then.
QLabel* MakeUnsavedMark(QWidget* parent);

}  // namespace veldo::gui
