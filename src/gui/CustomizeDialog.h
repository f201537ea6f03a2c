#pragma once
// Option > Customize: six behaviour flags, read from the settings file each time the dialog
// opens. OK makes them the live values and writes section "Customize". The "get file
// information" box stays hidden; its flag is still read and written.

#include <QDialog>
#include <array>

#include "AppContext.h"
#include "settings/OptionRules.h"

class QCheckBox;

namespace veldo::gui {

class CustomizeDialog : public QDialog {
    Q_OBJECT
public:
    // The boxes in the order of the dialog.
    enum Box {
        kCoverOrg,
        kRemPtnFiles,
        kRemSongFiles,
        kRemKitFiles,
        kRemMapFiles,
        kGetFileInfo,  // hidden
        kBoxCount
    };

    CustomizeDialog(AppContext& app, QWidget* parent);

    QCheckBox* CheckBox(Box box) const { return boxes_[box]; }
    CustomizeFlags Flags() const;

public slots:
    void accept() override;

private:
    AppContext& app_;
    std::array<QCheckBox*, kBoxCount> boxes_{};
};

}  // namespace veldo::gui
