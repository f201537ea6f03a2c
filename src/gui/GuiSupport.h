#pragma once
// Small pieces every widget of the app uses.

#include <QIcon>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <string_view>

namespace veldo::gui {

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The desktop theme's icon where there is one, else the style's own.
inline QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback, const QWidget* widget) {
    return QIcon::fromTheme(QString::fromLatin1(themeName), widget->style()->standardIcon(fallback));
}

}  // namespace veldo::gui
