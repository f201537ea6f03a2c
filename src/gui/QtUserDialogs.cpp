/*
 * Shows Qt message boxes, yes/no and save-changes questions, and file and folder pickers on the UI
 * thread for callers on any thread. The blocking calls hand their work to OnUiThread, which runs
 * it in place on the UI thread and otherwise posts it there and waits for the result. Queued
 * messages go another way: they are posted to the mailbox object and kept in queued_.
 * ShowNextQueued then opens them one at a time as non-blocking boxes, and each box's finished
 * signal opens the next.
 */
#include "QtUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QThread>

#include "GuiSupport.h"

namespace veldo::gui {

namespace {

// Runs `f` on the UI thread and waits for it.
template <class F>
auto OnUiThread(F f) -> decltype(f()) {
    // On the UI thread the call runs in place, because a blocking queued call to its own thread
    // would deadlock.
    if (QThread::currentThread() == qApp->thread()) return f();
    // The result type must be default-constructible; the lambda fills it while the caller is
    // blocked.
    decltype(f()) result{};
    QMetaObject::invokeMethod(
        qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace

namespace {

// Plain messages get the warning icon, the same as Warning, and Error gets the critical icon.
// Every other kind gets the information icon.
QMessageBox::Icon IconFor(MessageKind kind) {
    if (kind == MessageKind::Warning || kind == MessageKind::Plain) return QMessageBox::Warning;
    if (kind == MessageKind::Error) return QMessageBox::Critical;
    return QMessageBox::Information;
}

}  // namespace

QtUserDialogs::QtUserDialogs(QWidget* parent)
    : parent_(parent), mailbox_(std::make_unique<QObject>()) {}

QtUserDialogs::~QtUserDialogs() = default;

QWidget* QtUserDialogs::Owner() const {
    // An open modal dialog comes first, so a new box stacks above it and is not hidden behind it.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    // The parent is held as a QPointer and reads as null once it is destroyed. In that case the
    // active window is used, which may itself be null.
    return parent_ ? parent_.data() : QApplication::activeWindow();
}

QString QtUserDialogs::QtFilter(std::string_view filter) {
    // Description|pattern pairs; the description already names its pattern in parentheses,
    // which is where Qt reads it from.
    const QStringList parts = ToQt(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    // Stepping by pairs drops a trailing description that has no pattern. For example, "A|*.a|B
    // (*.b)|*.b" becomes "A (*.a);;B (*.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + parts[i + 1] + ")");
    return filters.join(";;");
}

void QtUserDialogs::ShowMessage(std::string_view text, MessageKind kind, std::string_view caption) {
    const QString body = ToQt(text);
    const QString title = ToQt(caption.empty() ? CaptionFor(kind) : caption);
    // A QMessageBox cannot be returned from a void lambda's result slot, so the lambda returns a
    // dummy 0.
    OnUiThread([&] {
        // On the heap and watched: a box whose owner goes while it is open goes with it.
        QPointer<QMessageBox> box =
            new QMessageBox(IconFor(kind), title, body, QMessageBox::Ok, Owner());
        // Names that came from the module or from files are part of the text: never markup.
        box->setTextFormat(Qt::PlainText);
        box->exec();
        // If the owner already destroyed the box, the QPointer is null and deleting null does
        // nothing.
        delete box.data();
        return 0;
    });
}

void QtUserDialogs::QueueMessage(std::string_view text, MessageKind kind) {
    // The text is copied into a QString now, because the string_view may not outlive the posted
    // call.
    Queued message{ToQt(text), kind};
    QMetaObject::invokeMethod(
        mailbox_.get(),
        [this, message = std::move(message)] {
            queued_.push_back(message);
            ShowNextQueued();
        },
        Qt::QueuedConnection);
}

void QtUserDialogs::ShowNextQueued() {
    // Only one queued box is shown at a time; the others wait in queued_ until the one on screen
    // finishes.
    if (queuedBox_ || queued_.empty()) return;
    const Queued next = queued_.front();
    queued_.pop_front();
    auto* box = new QMessageBox(IconFor(next.kind), ToQt(CaptionFor(next.kind)), next.text,
                                QMessageBox::Ok, Owner());
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // The mailbox is the connection's context, so the chain stops if the mailbox is destroyed
    // before the box closes.
    QObject::connect(box, &QMessageBox::finished, mailbox_.get(), [this] {
        // The next one opens once this one has been closed (it is deleted a moment later).
        queuedBox_ = nullptr;
        ShowNextQueued();
    });
    queuedBox_ = box;
    box->show();
}

bool QtUserDialogs::AskYesNo(std::string_view text, std::string_view caption) {
    const QString body = ToQt(text);
    const QString title = ToQt(caption.empty() ? CaptionFor(MessageKind::Plain) : caption);
    return OnUiThread([&] {
        QMessageBox box(QMessageBox::Question, title, body, QMessageBox::Yes | QMessageBox::No,
                        Owner());
        box.setTextFormat(Qt::PlainText);
        // Enter answers No, so a stray key press does not confirm.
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
            // Closing the box any other way counts as Cancel.
            default:
                return SaveChoice::Cancel;
        }
    });
}

std::optional<std::string> QtUserDialogs::ChooseOpenFile(std::string_view filter,
                                                         std::string_view initialName) {
    const QString qtFilter = QtFilter(filter);
    const QString start = ToQt(initialName);
    return OnUiThread([&]() -> std::optional<std::string> {
        const QString path = QFileDialog::getOpenFileName(Owner(), QString(), start, qtFilter);
        // An empty path means the user cancelled.
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    });
}

std::optional<std::string> QtUserDialogs::ChooseSaveFile(std::string_view filter,
                                                         std::string_view initialName) {
    const QString qtFilter = QtFilter(filter);
    const QString start = ToQt(initialName);
    return OnUiThread([&]() -> std::optional<std::string> {
        const QString path = QFileDialog::getSaveFileName(Owner(), QString(), start, qtFilter);
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    });
}

std::optional<std::string> QtUserDialogs::ChooseFolder(std::string_view title,
                                                       std::string_view start) {
    const QString caption = ToQt(title);
    const QString from = ToQt(start);
    return OnUiThread([&]() -> std::optional<std::string> {
        const QString folder = QFileDialog::getExistingDirectory(Owner(), caption, from);
        if (folder.isEmpty()) return std::nullopt;
        // A trailing '/' is always added so callers can append a file name directly. For example,
        // "/home/x" becomes "/home/x/".
        return folder.endsWith('/') ? folder.toStdString() : (folder + '/').toStdString();
    });
}

}  // namespace veldo::gui
