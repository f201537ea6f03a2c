#pragma once
// Option > Customize: six behaviour flags, read from the settings file each time the dialog
// opens, and the built-in drum synth's Sound (the sound system) and Soundfont. OK makes them
// the live values and writes sections "Customize" and "Sound". The "get file information" box
// stays hidden; its flag is still read and written.

#include <QDialog>
#include <array>

#include "AppContext.h"
#include "settings/OptionRules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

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
    // The Sound choice: "" (the first that opens) or a sound system's name.
    QComboBox* SoundBox() const { return sound_; }
    QLineEdit* SoundfontField() const { return soundfont_; }

public slots:
    void accept() override;
    // Browses for the soundfont.
    void ChooseSoundfont();

private:
    AppContext& app_;
    std::array<QCheckBox*, kBoxCount> boxes_{};
    QComboBox* sound_ = nullptr;
    QLineEdit* soundfont_ = nullptr;
};

}  // namespace veldo::gui
