/*
 * Uses a QTreeWidget as a flat list whose rows are its top-level items. ParseColumnSet turns a
 * column set into titles and widths. SetColumns applies them once per distinct set and sums the
 * widths that sizeHint asks for. SetRows replaces all items, and the cell and selection accessors
 * address rows by index, doing nothing for a row outside the list.
 */
#include "FileListView.h"

#include <QHeaderView>
#include <QScrollBar>

namespace veldo::gui {

// Empty pieces between semicolons are skipped, so a trailing ';' adds no column. The last comma
// splits title from width, so "A,b,50" gives title "A,b" and width 50, while "Name", "Name,x" and
// "Name,-5" all give width 0.
std::vector<ListColumn> ParseColumnSet(std::string_view columnSet) {
    std::vector<ListColumn> columns;
    const QStringList pairs =
        QString::fromUtf8(columnSet.data(), static_cast<qsizetype>(columnSet.size()))
            .split(';', Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const qsizetype comma = pair.lastIndexOf(',');
        ListColumn column;
        column.title = comma < 0 ? pair : pair.left(comma);
        bool ok = false;
        // The width text is trimmed, so "File Size, 106" still parses; the title is not trimmed.
        const int width = comma < 0 ? 0 : pair.mid(comma + 1).trimmed().toInt(&ok);
        column.width = ok && width > 0 ? width : 0;
        columns.push_back(column);
    }
    return columns;
}

FileListView::FileListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void FileListView::SetColumns(std::string_view columnSet) {
    // An identical set returns at once, which keeps widths the user dragged.
    if (columnSet == shownSet_) return;
    shownSet_ = std::string(columnSet);
    const auto columns = ParseColumnSet(columnSet);
    QStringList titles;
    for (const auto& column : columns) titles << column.title;
    setColumnCount(static_cast<int>(columns.size()));
    setHeaderLabels(titles);
    // For "No,50;File Name,150;File Size,106" the sum is 306; zero widths add nothing.
    preferredWidth_ = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A column with width 0 keeps the widget's default width.
        if (columns[i].width > 0) setColumnWidth(static_cast<int>(i), columns[i].width);
        preferredWidth_ += columns[i].width;
    }
    updateGeometry();
}

void FileListView::SetRows(const std::vector<std::vector<std::string>>& rows) {
    const int columns = columnCount();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        QStringList cells;
        // Cells past the column count are dropped; a short row leaves the remaining cells empty.
        for (std::size_t i = 0; i < row.size() && static_cast<int>(i) < columns; ++i)
            cells << QString::fromStdString(row[i]);
        items << new QTreeWidgetItem(cells);
    }
    // All items are built before clear() deletes the old ones, then they are added in one batch,
    // so the list ends with no selection.
    clear();
    addTopLevelItems(items);
}

QString FileListView::Cell(int row, int column) const {
    // An out-of-range row has no item and yields an empty string.
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void FileListView::SetCell(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

void FileListView::SetCellColour(int row, int column, std::optional<QColor> colour) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return;
    if (colour)
        item->setForeground(column, *colour);
    else
        item->setData(column, Qt::ForegroundRole, QVariant());
}

// A full scan on every call; rows come out ascending.
std::vector<int> FileListView::SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

int FileListView::FirstSelectedRow() const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected()) return i;
    return -1;
}

void FileListView::SelectOnly(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    // The selection is cleared before the range check, which is how an out-of-range row clears the
    // selection.
    clearSelection();
    if (!item) return;
    // NoUpdate makes the item current without touching the selection, which the next line sets on
    // its own.
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(true);
    scrollToItem(item);
}

void FileListView::SetRowSelected(int row, bool selected) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setSelected(selected);
}

void FileListView::ScrollToRow(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row)) scrollToItem(item);
}

QSize FileListView::sizeHint() const {
    QSize hint = QTreeWidget::sizeHint();
    // Room for every column at its set width, the frame and a vertical scroll bar.
    const int width = preferredWidth_ + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    // With no set widths the base hint stands; otherwise, for the set above, the width is 306 plus
    // both frames plus the scroll bar.
    if (preferredWidth_ > 0) hint.setWidth(width);
    return hint;
}

}  // namespace veldo::gui
