/*
 * Builds the Functions dock around a header-less, single-selection tree with one item per page,
 * titled from kPageTitles and tagged with its page index. When the user's selection changes, the
 * tagged index is emitted as pageSelected. SetCurrentPage moves the selection with the tree's
 * signals blocked, so a change made by the program never asks for the page again.
 */
#include "FunctionBar.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "PageView.h"

namespace veldo::gui {

namespace {
// The role holds the page index, so CurrentPage reads it from the item rather than from the row's
// position.
constexpr int kPageRole = Qt::UserRole + 1;
}

FunctionBar::FunctionBar(QWidget* parent) : QDockWidget(QStringLiteral("Functions"), parent) {
    setObjectName(QStringLiteral("FunctionBar"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                QDockWidget::DockWidgetClosable);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("FunctionTree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setIndentation(0);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setIconSize(QSize(28, 28));
    tree_->setFrameShape(QFrame::NoFrame);
    // Tall rows, so that the five pages read as the program's main navigation.
    tree_->setStyleSheet(
        QStringLiteral("QTreeWidget { font-size: 11pt; }"
                       "QTreeWidget::item { padding: 8px 4px; }"));
    // Index i gives the title, icon and stored role of the item at row i.
    for (int i = 0; i < kPageCount; ++i) {
        auto* item = new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromLatin1(kPageTitles[static_cast<std::size_t>(i)]));
        item->setIcon(0, PageIcon(i));
        item->setData(0, kPageRole, i);
        item->setToolTip(0, item->text(0));
    }
    setWidget(tree_);
    setMinimumWidth(180);

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const int index = CurrentPage();
        // A change that leaves nothing selected yields -1 and emits nothing.
        if (index >= 0) emit pageSelected(index);
    });
    // Pattern starts selected; since SetCurrentPage blocks signals, no pageSelected is emitted
    // during construction.
    SetCurrentPage(kPatternPage);
}

void FunctionBar::SetCurrentPage(int index) {
    QTreeWidgetItem* item = tree_->topLevelItem(index);
    if (!item) return;
    // The blocker holds until the function returns, so setCurrentItem never reaches the selection
    // lambda; an out-of-range index has already returned.
    const QSignalBlocker quiet(tree_);
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
}

int FunctionBar::CurrentPage() const {
    const auto selected = tree_->selectedItems();
    if (selected.isEmpty()) return -1;
    // Single selection means at most one item is selected, and its stored role is the page.
    return selected.first()->data(0, kPageRole).toInt();
}

}  // namespace veldo::gui
