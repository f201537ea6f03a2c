#pragma once
// A report-style file list: one row per file, columns from a column set ("No,50;File Name,150;
// File Size,106": titles and initial widths), several rows selectable at once. The pages fill it
// from what their logic answers and read the selection back from it; it holds no state of its own.

#include <QTreeWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldo::gui {

struct ListColumn {
    QString title;
    int width = 0;
};

// "title,width;title,width" as columns; a pair without a usable width gets width 0.
std::vector<ListColumn> ParseColumnSet(std::string_view columnSet);

class FileListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    // Sets the column titles and widths, unless this set is the one already shown (so that a
    // width the user dragged stays until the set itself changes). The last column takes up
    // whatever room is left.
    void SetColumns(std::string_view columnSet);
    // Replaces every row; cells beyond the column count are dropped. No row is selected after.
    void SetRows(const std::vector<std::vector<std::string>>& rows);

    int RowCount() const { return topLevelItemCount(); }
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    // The colour a cell's text is drawn in; none: the list's own.
    void SetCellColour(int row, int column, std::optional<QColor> colour);

    // The selected rows, top to bottom.
    std::vector<int> SelectedRows() const;
    // The first selected row, or -1.
    int FirstSelectedRow() const;
    // Selects `row` alone, makes it current and scrolls it into view; a row outside the list
    // clears the selection.
    void SelectOnly(int row);
    void SetRowSelected(int row, bool selected);
    void ScrollToRow(int row);

    QSize sizeHint() const override;

private:
    std::string shownSet_;
    int preferredWidth_ = 0;
};

}  // namespace veldo::gui
