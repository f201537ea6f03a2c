/*
 * Builds the six flag boxes from kCaptions in the order of the Box enum, a group for the drum
 * synth's Sound and Soundfont, and OK and Cancel. The flags are filled from ReadCustomizeFlags on
 * the profile, and the sound controls from the live settings. accept first applies the flags to
 * the settings and writes them. It then copies the Sound choice and the trimmed Soundfont into the
 * settings and writes those before closing. Cancel leaves settings and file untouched.
 */
#include "CustomizeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Messages.h"
#include "common/UserDialogs.h"
#include "synth/SoundfontChoice.h"
#include "synth/SynthAudio.h"

namespace veldo::gui {

namespace {

// The captions hold two blanks where shown ("when  exiting", "from  device").
constexpr std::array<const char*, CustomizeDialog::kBoxCount> kCaptions = {
    "Cover the original file directly when uploading an exist file",
    "Remember pattern files in pc machine when  exiting program",
    "Remember song files in pc machine when  exiting program",
    "Remember kit files in pc machine when  exiting program",
    "Remember configure files in pc machine when  exiting program",
    "Get all files info from  device immediately after program setuped",
};

// The Sound choices: the first that opens, then the sound systems by name.
constexpr std::array<const char*, 5> kSoundCaptions = {"Automatic (the first that opens)",
                                                       "PipeWire", "PulseAudio", "ALSA", "JACK"};

}  // namespace

CustomizeDialog::CustomizeDialog(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("CustomizeDialog"));
    setWindowTitle(QStringLiteral("Customize"));

    auto* layout = new QVBoxLayout(this);
    // kCaptions holds kBoxCount captions, so box i is the one the Box enum names i.
    for (std::size_t i = 0; i < kCaptions.size(); ++i) {
        boxes_[i] = new QCheckBox(QString::fromLatin1(kCaptions[i]), this);
        layout->addWidget(boxes_[i]);
    }
    boxes_[kGetFileInfo]->setVisible(false);

    auto* synth = new QGroupBox(
        QString::fromLatin1(msg::kSynthName.data(), static_cast<int>(msg::kSynthName.size())),
        this);
    sound_ = new QComboBox(synth);
    sound_->setObjectName(QStringLiteral("Sound"));
    // Each item carries a driver name as its data, the first an empty one. Caption i + 1 pairs
    // with kAudioDrivers[i], so kAudioDrivers may list at most four drivers, in caption order.
    sound_->addItem(QString::fromLatin1(kSoundCaptions[0]), QString());
    for (std::size_t i = 0; i < kAudioDrivers.size(); ++i)
        sound_->addItem(QString::fromLatin1(kSoundCaptions[i + 1]),
                        QString::fromLatin1(kAudioDrivers[i].data(),
                                            static_cast<int>(kAudioDrivers[i].size())));
    soundfont_ = new QLineEdit(synth);
    soundfont_->setObjectName(QStringLiteral("Soundfont"));
    // With the field empty the placeholder names kSystemSoundfont, the path browsing also starts
    // from.
    soundfont_->setPlaceholderText(QString::fromLatin1(kSystemSoundfont));
    // Wide enough for about 40 average characters.
    soundfont_->setMinimumWidth(soundfont_->fontMetrics().averageCharWidth() * 40);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), synth);
    browse->setObjectName(QStringLiteral("SoundfontBrowse"));
    // Not auto-default, so Enter in the dialog reaches OK rather than Browse.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &CustomizeDialog::ChooseSoundfont);
    auto* soundfontRow = new QHBoxLayout;
    soundfontRow->addWidget(soundfont_, 1);
    soundfontRow->addWidget(browse);
    auto* form = new QFormLayout(synth);
    form->addRow(QStringLiteral("Sound:"), sound_);
    form->addRow(QStringLiteral("Soundfont:"), soundfontRow);
    layout->addWidget(synth);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CustomizeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // From the file, not from the live values.
    const CustomizeFlags f = ReadCustomizeFlags(app_.profile);
    boxes_[kCoverOrg]->setChecked(f.isCoverOrg);
    boxes_[kRemPtnFiles]->setChecked(f.isRemPtnFiles);
    boxes_[kRemSongFiles]->setChecked(f.isRemSongFiles);
    boxes_[kRemKitFiles]->setChecked(f.isRemKitFiles);
    boxes_[kRemMapFiles]->setChecked(f.isRemMapFiles);
    boxes_[kGetFileInfo]->setChecked(f.isGetFileInfo);
    const int driver = sound_->findData(QString::fromStdString(app_.settings.audioDriver));
    // A driver not found among the items (findData gives -1) selects the automatic first item.
    sound_->setCurrentIndex(driver < 0 ? 0 : driver);
    soundfont_->setText(QString::fromStdString(app_.settings.soundfont));
}

void CustomizeDialog::ChooseSoundfont() {
    const std::string current = soundfont_->text().toStdString();
    // A cancelled choice leaves the field as it was.
    if (auto chosen = app_.dialogs.ChooseOpenFile(msg::kSoundfontFilter,
                                                  current.empty() ? kSystemSoundfont : current))
        soundfont_->setText(QString::fromStdString(*chosen));
}

CustomizeFlags CustomizeDialog::Flags() const {
    CustomizeFlags f;
    f.isCoverOrg = boxes_[kCoverOrg]->isChecked();
    f.isRemPtnFiles = boxes_[kRemPtnFiles]->isChecked();
    f.isRemSongFiles = boxes_[kRemSongFiles]->isChecked();
    f.isRemKitFiles = boxes_[kRemKitFiles]->isChecked();
    f.isRemMapFiles = boxes_[kRemMapFiles]->isChecked();
    f.isGetFileInfo = boxes_[kGetFileInfo]->isChecked();
    return f;
}

void CustomizeDialog::accept() {
    ApplyCustomizeFlags(Flags(), app_.settings);
    // Written after the flags are applied, so the section holds the new values.
    WriteCustomize(app_.profile, app_.settings);
    // The item's data is stored, not its caption.
    app_.settings.audioDriver = sound_->currentData().toString().toStdString();
    // Blanks around the path are dropped, so "  a.sf2 " is stored as "a.sf2".
    app_.settings.soundfont = soundfont_->text().trimmed().toStdString();
    WriteSound(app_.profile, app_.settings);
    // Closing comes last, so both sections are written before the caller sees the dialog accepted.
    QDialog::accept();
}

}  // namespace veldo::gui
