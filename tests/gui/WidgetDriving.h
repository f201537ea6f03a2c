#pragma once
// Driving widgets the way a user does, for the widget tests.

#include <QAbstractButton>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <string>
#include <string_view>
#include <vector>

#include "FileListView.h"

// The widgets live in veldo::gui.
namespace veldo::test {
using gui::FileListView;
}

namespace veldo::test {

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QStringList ToQt(const std::vector<std::string>& texts) {
    QStringList list;
    for (const auto& t : texts) list << QString::fromStdString(t);
    return list;
}

// Replaces a field's text: select everything, delete it, type.
inline void Type(QLineEdit* edit, const QString& text) {
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Clicks the button of that object name below `root`.
inline void Press(QWidget& root, const char* name) {
    auto* button = root.findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    button->click();
}

inline void ClickRow(FileListView* list, int row) {
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

inline QStringList Row(const FileListView* list, int row) {
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c) cells << list->Cell(row, c);
    return cells;
}

}  // namespace veldo::test
