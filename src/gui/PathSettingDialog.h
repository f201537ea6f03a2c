#pragma once
// Option > Path Setting: the four folders uploaded files go to and the key-mapping file that
// playback uses. The fields are read-only; only the browse buttons and Reset change them, and
// nothing is stored until OK, which writes the five keys and reloads the playback note table.

#include <QDialog>
#include <array>

#include "AppContext.h"
#include "settings/OptionRules.h"

class QLineEdit;
class QToolButton;

namespace veldo::gui {

class PathSettingDialog : public QDialog {
    Q_OBJECT
public:
    // The fields in the order of the dialog.
    enum Field { kPtnFolder, kKitFolder, kMapFolder, kSongFolder, kConfigureFile, kFieldCount };

    // Reads the five stored values (a missing path shows its default) and makes them the live
    // values at once; the settings file is not written.
    PathSettingDialog(AppContext& app, QWidget* parent);

    PathSettingValues EditedValues() const { return edited_; }
    QLineEdit* FieldEdit(Field field) const { return edits_[field]; }
    QToolButton* BrowseButton(Field field) const { return browse_[field]; }

public slots:
    // Asks for the folder (or the .map file) of `field`; a cancelled browse changes nothing.
    void Browse(int field);
    // Puts the five defaults into the fields; nothing is stored until OK.
    void Reset();
    // Stores the edited values, reloads the note table when the configure file exists, closes.
    void accept() override;

private:
    std::string& Value(Field field);
    void ShowValues();

    AppContext& app_;
    PathSettingValues edited_;
    std::array<QLineEdit*, kFieldCount> edits_{};
    std::array<QToolButton*, kFieldCount> browse_{};
};

}  // namespace veldo::gui
