#pragma once
// The docking "Functions" bar: a tree of the five pages in the order Pattern, Song, Kit,
// Configuration, Backup. It docks on the left or right edge, floats, and can be hidden; picking
// an item asks for that page.

#include <QDockWidget>

class QTreeWidget;

namespace veldo::gui {

class FunctionBar : public QDockWidget {
    Q_OBJECT
public:
    explicit FunctionBar(QWidget* parent = nullptr);

    // Marks the item of page `index` as the current one without asking for the page again.
    void SetCurrentPage(int index);
    // The page whose item is selected, -1 when none is.
    int CurrentPage() const;
    QTreeWidget* Tree() const { return tree_; }

signals:
    // The user picked the item of page `index` (0 Pattern ... 4 Backup).
    void pageSelected(int index);

private:
    QTreeWidget* tree_ = nullptr;
};

}  // namespace veldo::gui
