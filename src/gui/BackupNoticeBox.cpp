#include "BackupNoticeBox.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <string_view>

#include "GuiSupport.h"
#include "common/Messages.h"

namespace veldo::gui {

namespace {}  // namespace

BackupNoticeBox::BackupNoticeBox(const QString& backupFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("BackupNoticeBox"));
    setWindowTitle(ToQt(msg::kAppTitle));
    // Modeless: the window stays usable while the module sends (a file that ends badly must
    // never leave a box that holds every click), and no message box or question is ever
    // parented to the notice, which goes when the file ends.
    setWindowModality(Qt::NonModal);

    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);

    first_ = new QLabel(ToQt(msg::kBackingUpNow), this);
    second_ = new QLabel(ToQt(msg::kBackupSavedTo) + backupFolder, this);
    QFont bold = font();
    bold.setBold(true);
    first_->setFont(bold);
    second_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* text = new QVBoxLayout;
    text->addWidget(first_);
    text->addWidget(second_);
    text->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon);
    layout->addLayout(text, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BackupNoticeBox::~BackupNoticeBox() { QApplication::restoreOverrideCursor(); }

QString BackupNoticeBox::FirstLine() const { return first_->text(); }
QString BackupNoticeBox::SecondLine() const { return second_->text(); }

}  // namespace veldo::gui
