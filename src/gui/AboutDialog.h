#pragma once
// Help > About: the program's name, version and what it is for.

#include <QDialog>

namespace veldo::gui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // The version is the application's (QCoreApplication::applicationVersion).
    explicit AboutDialog(QWidget* parent);
};

}  // namespace veldo::gui
