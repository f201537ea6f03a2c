#include "GuiSupport.h"

#include <QHash>
#include <utility>

namespace veldo::gui {

QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback, const QWidget* widget) {
    static QHash<std::pair<QString, int>, QIcon> icons;
    const QString name = QString::fromLatin1(themeName);
    const auto key = std::make_pair(name, static_cast<int>(fallback));
    if (const auto found = icons.constFind(key); found != icons.constEnd()) return *found;
    const QIcon icon = QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name)
                                                 : widget->style()->standardIcon(fallback);
    icons.insert(key, icon);
    return icon;
}

}  // namespace veldo::gui
