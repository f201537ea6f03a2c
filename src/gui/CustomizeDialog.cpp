#include "CustomizeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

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

}  // namespace

CustomizeDialog::CustomizeDialog(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("CustomizeDialog"));
    setWindowTitle(QStringLiteral("Customize"));

    auto* layout = new QVBoxLayout(this);
    for (std::size_t i = 0; i < kCaptions.size(); ++i) {
        boxes_[i] = new QCheckBox(QString::fromLatin1(kCaptions[i]), this);
        layout->addWidget(boxes_[i]);
    }
    boxes_[kGetFileInfo]->setVisible(false);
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
    WriteCustomize(app_.profile, app_.settings);
    QDialog::accept();
}

}  // namespace veldo::gui
