/*
 * Builds the About dialog: the app icon on the left and, beside it, the title in a larger bold
 * font, a version line and a wrapped purpose text, with one OK button that accepts the dialog.
 */
#include "AboutDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "common/Messages.h"

namespace veldo::gui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About VELDO PRO"));

    auto* logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/icons/veldo.svg")).pixmap(QSize(64, 64)));
    logo->setAlignment(Qt::AlignTop);

    // With no application version set, the version label stays empty rather than showing a bare
    // "Version".
    const QString version = QCoreApplication::applicationVersion();
    auto* title = new QLabel(
        QString::fromUtf8(msg::kAppTitle.data(), static_cast<qsizetype>(msg::kAppTitle.size())),
        this);
    title->setObjectName(QStringLiteral("AboutTitle"));
    QFont big = title->font();
    big.setBold(true);
    // The title is 1.3 times the default point size: a 10 pt font becomes 13 pt.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    auto* versionLabel =
        new QLabel(version.isEmpty() ? QString() : QStringLiteral("Version %1").arg(version), this);
    versionLabel->setObjectName(QStringLiteral("AboutVersion"));
    auto* purpose = new QLabel(
        QStringLiteral("The desktop companion of the VELDO PRO drum module: kits, patterns, "
                       "songs and key mappings, moved to and from the module over USB-MIDI."),
        this);
    purpose->setWordWrap(true);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(versionLabel);
    text->addSpacing(8);
    text->addWidget(purpose);
    text->addStretch();

    auto* body = new QHBoxLayout;
    body->addWidget(logo);
    body->addSpacing(12);
    // Stretch factor 1 gives the text column the width the logo leaves.
    body->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    // About 60 average characters wide, so the word-wrapped purpose text is not squeezed into a
    // narrow column.
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

}  // namespace veldo::gui
