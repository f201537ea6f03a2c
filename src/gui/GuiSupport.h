#pragma once
// Small pieces every widget of the app uses.

#include <QFontMetrics>
#include <QIcon>
#include <QLineEdit>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <string_view>

namespace veldo::gui {

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The desktop theme's icon where there is one, else the style's own. Each is looked up and
// decoded once (the style's icons are read from image files), then shared; UI thread only.
QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback, const QWidget* widget);

// The width of a line edit that shows `count` characters like `sample`.
inline int FieldWidth(const QLineEdit* edit, QChar sample, int count) {
    const QFontMetrics metrics = edit->fontMetrics();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    const QSize text(metrics.horizontalAdvance(QString(count, sample)) + margins.left() +
                         margins.right() + 4,  // the line edit's own inner margin
                     metrics.height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
}

}  // namespace veldo::gui
