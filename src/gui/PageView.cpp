/*
 * Stacks the pages by PageIndex and maps each index to its function-bar icon. An index out of
 * range gives a null icon or is ignored.
 */
#include "PageView.h"

#include <QString>

namespace veldo::gui {

QIcon PageIcon(int index) {
    static constexpr std::array<const char*, kPageCount> kIconFiles = {
        ":/icons/pattern.svg", ":/icons/song.svg", ":/icons/kit.svg", ":/icons/configuration.svg",
        ":/icons/backup.svg"};
    if (index < 0 || index >= kPageCount) return {};
    return QIcon(QString::fromLatin1(kIconFiles[static_cast<std::size_t>(index)]));
}

PageView::PageView(QWidget* parent) : QStackedWidget(parent) { setObjectName("PageView"); }

void PageView::AddPage(QWidget* page) { addWidget(page); }

void PageView::ReplacePage(int index, QWidget* page) {
    QWidget* standIn = widget(index);
    if (!standIn || standIn == page) return;
    const int shown = currentIndex();
    insertWidget(index, page);
    removeWidget(standIn);
    standIn->deleteLater();
    setCurrentIndex(shown);
}

void PageView::ShowPage(int index) {
    if (index < 0 || index >= count() || index >= kPageCount) return;
    setCurrentIndex(index);
}

}  // namespace veldo::gui
