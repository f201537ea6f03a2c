/*
 * Builds cached icons that prefer the desktop theme, and the hidden bold label editors show while
 * their document has unsaved changes.
 */
#include "GuiSupport.h"

#include <QHash>
#include <QLabel>
#include <utility>

#include "EditedDocument.h"
#include "common/Messages.h"

namespace veldo::gui {

QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback, const QWidget* widget) {
    // The static cache is keyed by theme name and fallback, so the widget's style is consulted
    // only on the first call for each pair.
    static QHash<std::pair<QString, int>, QIcon> icons;
    const QString name = QString::fromLatin1(themeName);
    const auto key = std::make_pair(name, static_cast<int>(fallback));
    if (const auto found = icons.constFind(key); found != icons.constEnd()) return *found;
    const QIcon icon = QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name)
                                                 : widget->style()->standardIcon(fallback);
    icons.insert(key, icon);
    return icon;
}

QLabel* MakeUnsavedMark(QWidget* parent) {
    auto* mark = new QLabel(ToQt(msg::kUnsavedMark), parent);
    mark->setObjectName(QStringLiteral("UnsavedMark"));
    mark->setToolTip(ToQt(msg::kUnsavedMarkTip));
    mark->setAccessibleName(ToQt(msg::kUnsavedMarkTip));
    QFont bold = mark->font();
    bold.setBold(true);
    mark->setFont(bold);
    // Showing it moves nothing beside it.
    QSizePolicy policy = mark->sizePolicy();
    // A hidden mark keeps its space, so showing it does not shift the file name beside it.
    policy.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(policy);
    mark->hide();
    return mark;
}

}  // namespace veldo::gui
