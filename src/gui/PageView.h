#pragma once
// The view: the five pages stacked, one shown at a time. Pages keep their state while hidden;
// switching neither saves nor reloads anything.

#include <QIcon>
#include <QStackedWidget>
#include <array>

namespace veldo::gui {

enum PageIndex : int {
    kPatternPage = 0,
    kSongPage = 1,
    kKitPage = 2,
    kConfigurationPage = 3,
    kBackupPage = 4,
    kPageCount = 5
};

// The function bar's item texts, in page order.
inline constexpr std::array<const char*, kPageCount> kPageTitles = {"Pattern", "Song", "Kit",
                                                                    "Configuration", "Backup"};

// The page's glyph in the function bar.
QIcon PageIcon(int index);

class PageView : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    // Takes over `page` as page `index`; pages are added in index order.
    void AddPage(QWidget* page);
    // Puts `page` in place of page `index` (a stand-in until then), which is deleted; the page
    // shown stays shown.
    void ReplacePage(int index, QWidget* page);
    // Shows page `index` and hides the others; an index outside 0 to 4 is ignored.
    void ShowPage(int index);
    // The page shown, -1 until there are pages.
    int CurrentPage() const { return currentIndex(); }
    QWidget* Page(int index) const { return widget(index); }
};

}  // namespace veldo::gui
