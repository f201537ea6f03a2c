#include "QtUserDialogs.h"
#include "GuiSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QThread>

namespace veldo::gui {

namespace {

// Runs `f` on the UI thread and waits for it.
template <class F>
auto OnUiThread(F f) -> decltype(f()) {
    if (QThread::currentThread() == qApp->thread()) return f();
    decltype(f()) result{};
    QMetaObject::invokeMethod(qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace

QWidget* QtUserDialogs::Owner() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return parent_ ? parent_.data() : QApplication::activeWindow();
}

QString QtUserDialogs::QtFilter(std::string_view filter) {
    // Description|pattern pairs; the description already names its pattern in parentheses,
    // which is where Qt reads it from.
    const QStringList parts = ToQt(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + parts[i + 1] + ")");
    return filters.join(";;");
}

void QtUserDialogs::ShowMessage(std::string_view text, MessageKind kind, std::string_view caption) {
    const QString body = ToQt(text);
    const QString title = ToQt(caption.empty() ? CaptionFor(kind) : caption);
    OnUiThread([&] {
        QMessageBox::Icon icon = QMessageBox::Information;
        if (kind == MessageKind::Warning || kind == MessageKind::Plain) icon = QMessageBox::Warning;
        if (kind == MessageKind::Error) icon = QMessageBox::Critical;
        QMessageBox box(icon, title, body, QMessageBox::Ok, Owner());
        // Names that came from the module or from files are part of the text: never markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    });
}

bool QtUserDialogs::AskYesNo(std::string_view text, std::string_view caption) {
    const QString body = ToQt(text);
    const QString title = ToQt(caption.empty() ? CaptionFor(MessageKind::Plain) : caption);
    return OnUiThread([&] {
        QMessageBox box(QMessageBox::Question, title, body, QMessageBox::Yes | QMessageBox::No, Owner());
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    });
}

SaveChoice QtUserDialogs::AskSaveChanges(std::string_view text, std::string_view caption) {
    const QString body = ToQt(text);
    const QString title = ToQt(caption.empty() ? CaptionFor(MessageKind::Plain) : caption);
    return OnUiThread([&] {
        QMessageBox box(QMessageBox::Question, title, body,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, Owner());
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
            case QMessageBox::Save:
                return SaveChoice::Save;
            case QMessageBox::Discard:
                return SaveChoice::Discard;
            default:
                return SaveChoice::Cancel;
        }
    });
}

std::optional<std::string> QtUserDialogs::ChooseOpenFile(std::string_view filter, std::string_view initialName) {
    const QString qtFilter = QtFilter(filter);
    const QString start = ToQt(initialName);
    return OnUiThread([&]() -> std::optional<std::string> {
        const QString path = QFileDialog::getOpenFileName(Owner(), QString(), start, qtFilter);
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    });
}

std::optional<std::string> QtUserDialogs::ChooseSaveFile(std::string_view filter, std::string_view initialName) {
    const QString qtFilter = QtFilter(filter);
    const QString start = ToQt(initialName);
    return OnUiThread([&]() -> std::optional<std::string> {
        const QString path = QFileDialog::getSaveFileName(Owner(), QString(), start, qtFilter);
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    });
}

std::optional<std::string> QtUserDialogs::ChooseFolder(std::string_view title, std::string_view start) {
    const QString caption = ToQt(title);
    const QString from = ToQt(start);
    return OnUiThread([&]() -> std::optional<std::string> {
        const QString folder = QFileDialog::getExistingDirectory(Owner(), caption, from);
        if (folder.isEmpty()) return std::nullopt;
        return folder.endsWith('/') ? folder.toStdString() : (folder + '/').toStdString();
    });
}

}  // namespace veldo::gui
