/*
 * Hosts the program's pages in a PageView, with a FunctionBar dock to pick them, menus and a
 * status bar for the current file path and the MIDI ports. Each page starts as an empty
 * placeholder. EnsurePage swaps in the real page when it is selected or asked for, and the
 * remaining pages are built right after the first paint. Each device-file page gets its editor,
 * wired to the page's Edit requests and to the window's unsaved mark. Engine notifications arrive
 * through queued connections and update the port line and the backup notice. Closing asks once,
 * then asks each modified editor in page order, then writes the exit settings, which include every
 * page's state.
 */
#include "MainWindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <string_view>

#include "AboutDialog.h"
#include "AppSession.h"
#include "BackupNoticeBox.h"
#include "BackupPageWidget.h"
#include "CustomizeDialog.h"
#include "DeviceFilePageWidget.h"
#include "EditedDocument.h"
#include "EngineEvents.h"
#include "FunctionBar.h"
#include "GuiSupport.h"
#include "KeyConfigEditorWidget.h"
#include "KitEditorWidget.h"
#include "MidiDeviceDialog.h"
#include "PageView.h"
#include "PathSettingDialog.h"
#include "PatternEditorWidget.h"
#include "SongEditorWidget.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "pages/DeviceFilePageProfile.h"
#include "settings/Settings.h"

// The icons live in veldo_gui, a static library: its resources are registered by hand.
static void InitResources() { Q_INIT_RESOURCE(veldo); }

namespace veldo::gui {

namespace {

// A window state change clears settled_ and restarts the single-shot timer. settled_ comes back
// only this many milliseconds after the last change in a burst.
constexpr int kSettleMilliseconds = 350;
// Width the function bar dock gets on the window's first show only.
constexpr int kFunctionBarWidth = 230;

// The manual: beside the settings in the program folder, beside the executable, or installed.
std::string FindManual(const std::string& programFolder) {
    // applicationDirPath has no trailing slash, so one is added. programFolder is joined as it is,
    // so it must already end in a separator.
    const std::string exeFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    // The candidates are tried in this order, and the first one that exists wins.
    for (const std::string& candidate :
         {programFolder + "docs/index.html", exeFolder + "docs/index.html",
          exeFolder + "../share/doc/veldo/index.html"}) {
        if (PathExists(candidate)) return candidate;
    }
    // An empty result means no manual was found; OpenContents tests for this.
    return {};
}

// Text fields take the space bar as a character, and buttons, check boxes and combo boxes as
// their own key (press, tick, open): for them it is not the play key.
bool TakesSpace(const QWidget* widget) {
    // A null widget takes nothing. qobject_cast also matches subclasses, so push buttons, check
    // boxes and spin boxes all count here.
    return widget &&
           (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
            qobject_cast<const QPlainTextEdit*>(widget) ||
            qobject_cast<const QAbstractSpinBox*>(widget) ||
            qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget));
}

}  // namespace

// OpenContents opens the manual through the stored openUrl_ callable, which by default hands the
// URL to the desktop service.
MainWindow::MainWindow(AppContext& app, QWidget* parent)
    : QMainWindow(parent),
      app_(app),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    // The resources must be registered before the window icon below and the menu icons load from
    // ":/icons/".
    InitResources();
    setObjectName(QStringLiteral("MainWindow"));
    // "[*]" is where Qt puts the unsaved mark.
    setWindowTitle(ToQt(msg::kAppTitle) + QStringLiteral("[*]"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/veldo.svg")));
    // As large as it is meant to be, but never larger than the screen it opens on.
    QSize size(1280, 800);
    // screen() can be null, in which case the full size is kept. boundedTo limits each dimension
    // separately: an available area of 1366x728 gives 1280x728.
    if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableGeometry().size());
    resize(size);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    // The pages publish their current file from whatever thread they run on.
    app_.publishPath = [this](const std::string& path) { ShowFullPath(path); };

    // Build order matters here. The status labels must exist before anything publishes a path or
    // the port line. The dock and the view must exist before BuildMenus, which uses the dock's
    // toggle action and reads the current page.
    BuildStatusBar();
    functionBar_ = new FunctionBar(this);
    addDockWidget(Qt::LeftDockWidgetArea, functionBar_);
    view_ = new PageView(this);
    setCentralWidget(view_);
    BuildPages();
    BuildMenus();

    connect(functionBar_, &FunctionBar::pageSelected, this, &MainWindow::SelectPage);
    // Queued, so the slot runs in the window's event loop whichever thread emits the signal.
    connect(&app_.events, &EngineEvents::unsolicited, this, &MainWindow::OnUnsolicited,
            Qt::QueuedConnection);
    app_.engine.SetObserver(&app_.events);
    connect(&app_.events, &EngineEvents::moduleLinkChanged, this, &MainWindow::OnModuleLink,
            Qt::QueuedConnection);

    // Single shot: only the last of several quick state changes sets settled_ again.
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(kSettleMilliseconds);
    connect(settleTimer_, &QTimer::timeout, this, [this] { settled_ = true; });

    // An application-wide filter sees the space bar before any child widget does. The destructor
    // removes it.
    qApp->installEventFilter(this);
    // The Pattern page shows first; it is built with the others once the window is up.
    view_->ShowPage(kPatternPage);
    // The function bar only mirrors the selection. The page is still a placeholder until
    // EnsurePage builds it.
    functionBar_->SetCurrentPage(kPatternPage);
    UpdateMidiStatus();
}

MainWindow::~MainWindow() {
    // The filter is removed and publishPath cleared first, so no key event or page publish reaches
    // a window that is being torn down.
    qApp->removeEventFilter(this);
    app_.publishPath = nullptr;
    delete notice_;
}

// ---- Building ---------------------------------------------------------------------------------

void MainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Exit goes through close(), so it passes the same questions in closeEvent as closing the
    // window does.
    exitAction_ = file->addAction(QStringLiteral("Exit(&X)"), this, &QWidget::close);
    exitAction_->setMenuRole(QAction::QuitRole);

    // The keys are the pattern editor's own (shown here, not taken: one key, one owner).
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // Undo and Redo do nothing unless the pattern editor is built and its page is current.
    undoAction_ = edit->addAction(QString(), this, [this] {
        if (patternEditor_ && CurrentPage() == kPatternPage) patternEditor_->Undo();
    });
    redoAction_ = edit->addAction(QString(), this, [this] {
        if (patternEditor_ && CurrentPage() == kPatternPage) patternEditor_->Redo();
    });
    undoAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    redoAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));
    // The texts and enabled states are refreshed each time the menu opens. The call below gives
    // the actions a text before the first opening.
    connect(edit, &QMenu::aboutToShow, this, &MainWindow::UpdateEditMenu);
    UpdateEditMenu();

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    statusAction_ = view->addAction(QStringLiteral("Status(&S)"));
    statusAction_->setCheckable(true);
    statusAction_->setChecked(true);
    // The check mark drives the status bar's visibility directly.
    connect(statusAction_, &QAction::toggled, statusBar(), &QWidget::setVisible);
    // The dock's own action keeps the check mark in step with the bar, however it was hidden.
    functionBarAction_ = functionBar_->toggleViewAction();
    functionBarAction_->setText(QStringLiteral("&Function Bar"));
    functionBarAction_->setStatusTip(QStringLiteral("Show/Hide the left side function bar"));
    view->addAction(functionBarAction_);

    QMenu* option = menuBar()->addMenu(QStringLiteral("&Option"));
    // The "\tCtrl + M" in the text only shows the key. The shortcut itself is set on the next
    // line.
    midiAction_ = option->addAction(QStringLiteral("&Midi Device\tCtrl + M"), this,
                                    &MainWindow::OpenMidiDeviceDialog);
    midiAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    pathAction_ = option->addAction(QStringLiteral("&Path Setting\tCtrl + P"), this,
                                    &MainWindow::OpenPathSettingDialog);
    pathAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    customizeAction_ =
        option->addAction(QStringLiteral("&Customize..."), this, &MainWindow::OpenCustomizeDialog);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    aboutAction_ =
        help->addAction(QStringLiteral("About VELDO PRO(&A)..."), this, &MainWindow::OpenAbout);
    aboutAction_->setMenuRole(QAction::AboutRole);
    contentsAction_ =
        help->addAction(QStringLiteral("&Contents\tF1"), this, &MainWindow::OpenContents);
    contentsAction_->setShortcut(QKeySequence(Qt::Key_F1));
    contentsAction_->setIcon(QIcon(QStringLiteral(":/icons/help.svg")));
    midiAction_->setIcon(QIcon(QStringLiteral(":/icons/midi.svg")));
    pathAction_->setIcon(QIcon(QStringLiteral(":/icons/folder.svg")));
}

void MainWindow::BuildStatusBar() {
    fullPath_ = new QLabel(QStringLiteral("Full Path: "), this);
    fullPath_->setObjectName(QStringLiteral("FullPath"));
    // The path label is selectable, so the user can copy the path.
    fullPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fullPath_->setStyleSheet(QStringLiteral("color: #5A646E; font-weight: 600;"));
    midiStatus_ = new QLabel(this);
    midiStatus_->setObjectName(QStringLiteral("MidiStatus"));
    // The path takes the stretch. The port line is permanent, so it stays at the right.
    statusBar()->addWidget(fullPath_, 1);
    statusBar()->addPermanentWidget(midiStatus_);
}

// ---- Page factory -----------------------------------------------------------------------------

QWidget* MainWindow::MakePage(int index) {
    // Indices from kPatternPage through kConfigurationPage are device-file pages. Any other index
    // that EnsurePage passes in builds the backup page.
    if (index >= kPatternPage && index <= kConfigurationPage) {
        auto* page = new DeviceFilePageWidget(ProfileFor(FileKindOnPage(index)->id), app_, view_);
        devicePages_[static_cast<std::size_t>(index)] = page;
        // The split sizes are restored from the profile under this page's own key.
        // WriteSettingsAtExitNow stores them back.
        page->SetSplitSizes(
            ReadPageSplit(app_.profile, keys::kPageSplitKeys[static_cast<std::size_t>(index)]));
        if (index == kPatternPage) {
            auto* editor = new PatternEditorWidget(app_);
            page->SetEditor(editor);
            patternEditor_ = editor;
            connect(editor, &PatternEditorWidget::modifiedChanged, this,
                    &MainWindow::UpdateWindowModified);
            connect(page, &DeviceFilePageWidget::editRequested, editor, &PatternEditorWidget::Edit);
            connect(this, &MainWindow::playToggleRequested, editor,
                    &PatternEditorWidget::TogglePlay);
            // The editor draws only while this returns true: the window is neither minimized nor
            // within the settle interval after a state change.
            editor->SetDisplayGate([this] { return IsWindowSettled() && !isMinimized(); });
        } else if (index == kSongPage) {
            auto* editor = new SongEditorWidget(app_);
            page->SetEditor(editor);
            connect(editor, &SongEditorWidget::modifiedChanged, this,
                    &MainWindow::UpdateWindowModified);
            connect(page, &DeviceFilePageWidget::editRequested, editor, &SongEditorWidget::Edit);
            editor->SetDisplayGate([this] { return IsWindowSettled() && !isMinimized(); });
        } else if (index == kKitPage) {
            // The kit editor needs only the user-dialog seam, not the whole app context.
            auto* editor = new KitEditorWidget(app_.dialogs);
            page->SetEditor(editor);
            connect(editor, &KitEditorWidget::modifiedChanged, this,
                    &MainWindow::UpdateWindowModified);
            connect(page, &DeviceFilePageWidget::editRequested, editor, &KitEditorWidget::Edit);
        } else if (index == kConfigurationPage) {
            auto* editor = new KeyConfigEditorWidget(app_);
            page->SetEditor(editor);
            connect(editor, &KeyConfigEditorWidget::modifiedChanged, this,
                    &MainWindow::UpdateWindowModified);
            connect(page, &DeviceFilePageWidget::editRequested, editor,
                    &KeyConfigEditorWidget::Edit);
            // Default with the factory file there makes the last local row current.
            connect(editor, &KeyConfigEditorWidget::factoryFileLoaded, page, [page] {
                // The row clicked is the last one: a local list of four files clicks row 3.
                page->Logic().ClickLocalRow(static_cast<int>(page->Logic().LocalList().size()) - 1);
            });
        }
        return page;
    }
    backupPage_ = new BackupPageWidget(app_, view_);
    return backupPage_;
}

void MainWindow::BuildPages() {
    // The placeholders give PageView one slot per page, so ShowPage and ReplacePage work before
    // any real page exists.
    for (int i = 0; i < kPageCount; ++i) view_->AddPage(new QWidget(view_));
}

void MainWindow::EnsurePage(int index) {
    // Out-of-range or already-built indices return at once. The flag is set before MakePage, so a
    // nested request for the same page during its construction does nothing.
    if (index < 0 || index >= kPageCount || built_[static_cast<std::size_t>(index)]) return;
    built_[static_cast<std::size_t>(index)] = true;
    QWidget* page = MakePage(index);
    page->setObjectName(QString::fromLatin1(kPageTitles[static_cast<std::size_t>(index)]) +
                        QStringLiteral("Page"));
    // The real page replaces the placeholder in the same slot.
    view_->ReplacePage(index, page);
    // A page publishes its file as it is built; the status bar is the shown page's.
    if (index != view_->CurrentPage()) ShowShownPagePath();
}

void MainWindow::ShowShownPagePath() {
    const int index = view_->CurrentPage();
    // Only device-file pages have a current file. The backup page and pages not yet built leave
    // the label as it stands.
    if (index < kPatternPage || index > kConfigurationPage) return;
    if (DeviceFilePageWidget* page = devicePages_[static_cast<std::size_t>(index)])
        page->Logic().Shown();
}

void MainWindow::BuildRemainingPages() {
    // pagesBuilt is emitted only by a call that found some page still unbuilt, so a later call,
    // such as the one at exit, emits nothing.
    if (std::all_of(built_.begin(), built_.end(), [](bool b) { return b; })) return;
    // The page in view first.
    EnsurePage(view_->CurrentPage());
    for (int i = 0; i < kPageCount; ++i) EnsurePage(i);
    emit pagesBuilt();
}

bool MainWindow::event(QEvent* event) {
    // The first paint puts the window on screen; the pages not shown follow at once after it.
    if (event->type() == QEvent::Paint && !remainingQueued_) {
        remainingQueued_ = true;
        QTimer::singleShot(0, this, &MainWindow::BuildRemainingPages);
    }
    return QMainWindow::event(event);
}

// ---- Pages and the status bar -----------------------------------------------------------------

void MainWindow::SelectPage(int index) {
    // An out-of-range index changes nothing.
    if (index < 0 || index >= kPageCount) return;
    EnsurePage(index);
    view_->ShowPage(index);
    functionBar_->SetCurrentPage(index);
}

int MainWindow::CurrentPage() const { return view_->CurrentPage(); }

QWidget* MainWindow::Page(int index) {
    // Asking for a page builds it if needed, so the caller never gets a placeholder for a valid
    // index.
    EnsurePage(index);
    return view_->Page(index);
}

void MainWindow::ShowFullPath(const std::string& path) {
    const QString text = QStringLiteral("Full Path: ") + QString::fromStdString(path);
    // With AutoConnection the call runs directly on the GUI thread and is queued from any other
    // thread. text is captured by value, so it outlives the caller's string.
    QMetaObject::invokeMethod(
        this, [this, text] { fullPath_->setText(text); }, Qt::AutoConnection);
}

QString MainWindow::FullPathText() const { return fullPath_->text(); }

void MainWindow::UpdateMidiStatus() {
    const MidiPortNames& names = app_.portNames;
    // What is really open: an input whose open failed keeps its name for the next start only.
    QString in = !app_.engine.IsInputOpen() || names.in.empty() ? QStringLiteral("none")
                                                                : QString::fromStdString(names.in);
    QString out = !app_.port.IsOutputOpen() || names.out.empty()
                      ? QStringLiteral("none")
                      : QString::fromStdString(names.out);
    // Without a follower a default status is used, which is neither Searching nor Gone, so the
    // names above stand.
    const ModuleLinkStatus link =
        app_.session.Follower() ? app_.session.Follower()->Status() : ModuleLinkStatus{};
    // Searching replaces both sides. Gone appends the unplugged mark only to sides that have a
    // remembered name; a side without one keeps what was set above.
    if (link.state == ModuleLinkState::Searching) {
        in = out = ToQt(msg::kPortSearching);
    } else if (link.state == ModuleLinkState::Gone) {
        // Ports that vanished, awaited by their names.
        if (!link.names.in.empty())
            in = QString::fromStdString(link.names.in) + ToQt(msg::kPortUnplugged);
        if (!link.names.out.empty())
            out = QString::fromStdString(link.names.out) + ToQt(msg::kPortUnplugged);
    }
    // For example, "MIDI in: A   MIDI out: none".
    QString text = QStringLiteral("MIDI in: %1   MIDI out: %2").arg(in, out);
    // The synth name is passed with its explicit size rather than read as a null-terminated
    // string.
    if (app_.playThroughSynth)
        text +=
            QStringLiteral("   Play through: ") +
            QString::fromLatin1(msg::kSynthName.data(), static_cast<int>(msg::kSynthName.size()));
    midiStatus_->setText(text);
}

// ---- MIDI ports -------------------------------------------------------------------------------

void MainWindow::OpenStartupPorts() {
    // Outside the demo the follower opens or looks for the module on its own thread, while the
    // window goes on.
    app_.session.OpenStartupPorts();
    UpdateMidiStatus();
}

void MainWindow::ApplyMidiDeviceChoice(int inputRow, const std::string& inputName, int outputRow,
                                       const std::string& outputName) {
    // A virtual name on either side drops the whole choice, the other side included, and the port
    // line is not refreshed.
    if (IsVirtualPortName(inputName) || IsVirtualPortName(outputName)) return;
    app_.engine.SetObserver(&app_.events);
    // A row below zero leaves that side alone. The lambda runs either through the follower or
    // directly, and returns the names of what actually opened.
    const auto open = [&] {
        if (inputRow >= 0) app_.session.OpenInput(inputRow);
        if (outputRow >= 0) app_.session.OpenOutput(outputRow);
        // The follower follows what is open now (a side that did not open: nothing).
        return MidiPortNames{app_.engine.IsInputOpen() ? inputName : std::string(),
                             app_.port.IsOutputOpen() ? outputName : std::string()};
    };
    // The user's choice wins over a search under way.
    if (ModuleFollower* follower = app_.session.Follower()) {
        follower->Choose(open);
    } else {
        open();
    }
    UpdateMidiStatus();
}

void MainWindow::OnModuleLink() {
    // The session is told the follower's current status before the port line is redrawn from it.
    if (ModuleFollower* follower = app_.session.Follower())
        app_.session.NoteModuleLink(follower->Status());
    UpdateMidiStatus();
}

// ---- Option dialogs ---------------------------------------------------------------------------

void MainWindow::OpenMidiDeviceDialog() {
    // The dialog lives on the stack and runs modally. Its connections to the events object end
    // when it is destroyed at the end of this function.
    MidiDeviceDialog dialog(app_.port, app_.settings.midiIn, app_.settings.midiOut, this);
    dialog.SetPlayThroughSynth(app_.playThroughSynth);
    if (ModuleFollower* follower = app_.session.Follower()) {
        // The lists follow the ports; Find Module runs the follower's search (which opens the
        // pair that answers) and selects that pair.
        connect(&app_.events, &EngineEvents::devicesChanged, &dialog, &MidiDeviceDialog::Update,
                Qt::QueuedConnection);
        connect(&app_.events, &EngineEvents::moduleFound, &dialog,
                &MidiDeviceDialog::ShowFoundModule, Qt::QueuedConnection);
        EngineEvents* events = &app_.events;
        // A search that finds nothing is reported as false with empty names. The result reaches
        // the dialog through the moduleFound connection above.
        dialog.EnableFindModule([follower, events] {
            follower->FindNow([events](std::optional<MidiPortNames> names) {
                events->OnModuleFound(names.has_value(),
                                      names ? QString::fromStdString(names->in) : QString(),
                                      names ? QString::fromStdString(names->out) : QString());
            });
        });
    }
    // Cancel changes nothing: play-through and ports stay as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    // The setting is stored and the live play-through choice applied before the ports are opened.
    app_.settings.playThroughSynth = dialog.PlayThroughSynth();
    AppSession::ChoosePlayThrough(app_, dialog.PlayThroughSynth());
    ApplyMidiDeviceChoice(dialog.InputRow(), dialog.InputName().toStdString(), dialog.OutputRow(),
                          dialog.OutputName().toStdString());
    UpdateMidiStatus();
}

void MainWindow::OpenPathSettingDialog() {
    PathSettingDialog dialog(app_, this);
    dialog.exec();
    // The dialog makes the values it shows the live ones even when it is cancelled.
    AppSession::ApplyEngineFolders(app_);
}

void MainWindow::OpenCustomizeDialog() {
    CustomizeDialog dialog(app_, this);
    dialog.exec();
}

void MainWindow::OpenAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::OpenContents() {
    const std::string manual = FindManual(app_.programFolder);
    // The message names the first place searched, the program folder's docs/index.html.
    if (manual.empty()) {
        app_.dialogs.ShowMessage(std::string(msg::kManualMissing) + app_.programFolder +
                                 "docs/index.html");
        return;
    }
    openUrl_(QUrl::fromLocalFile(QString::fromStdString(manual)));
}

// ---- Engine notifications ---------------------------------------------------------------------

void MainWindow::OnUnsolicited(bool complete) {
    // false starts the backup notice and true ends it. A start while a box is already up is
    // ignored, so only one box stands at a time.
    if (!complete) {
        // One box however often the start is reported.
        if (notice_) return;
        notice_ = new BackupNoticeBox(QString::fromStdString(app_.settings.backupFolder), this);
        notice_->show();
        return;
    }
    delete notice_;  // null when no box stands: a second completion does nothing
}

BackupNoticeBox* MainWindow::BackupNotice() const { return notice_; }

// ---- Keys and window state --------------------------------------------------------------------

bool MainWindow::IsSpaceForPlayback(QObject* watched, QEvent* event) const {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only a bare space counts. Shift+Space or Ctrl+Space passes through untouched.
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Keys to other top-level windows, such as dialogs, pass through. A floating function bar is
    // its own window, so it is allowed here.
    if (!widget || (widget->window() != this && widget->window() != functionBar_)) return false;
    // Both the widget receiving the key and the focus widget are checked. A space typed into a
    // line edit reaches it as a character.
    return !TakesSpace(widget) && !TakesSpace(QApplication::focusWidget());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (IsSpaceForPlayback(watched, event)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // An auto-repeated space, and a space on any page other than Pattern, is still eaten
        // without toggling playback.
        if (!key->isAutoRepeat() && CurrentPage() == kPatternPage) emit playToggleRequested();
        return true;  // the play key everywhere else in the window
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Every later show returns here, so the dock width set by the user is kept.
    if (shownBefore_) return;
    shownBefore_ = true;
    // Dock sizes only take once the window has its layout.
    resizeDocks({functionBar_}, {kFunctionBarWidth}, Qt::Horizontal);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // The signal goes out at once; the display gates stay closed until the timer fires.
        settled_ = false;
        settleTimer_->start();
        emit windowStateChanging();
    }
    QMainWindow::changeEvent(event);
}

// ---- Exit -------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
    // After one confirmation a later close is accepted without asking again.
    if (!exitConfirmed_) {
        if (!app_.dialogs.AskYesNo(msg::kExitQuestion, msg::kAppTitle)) {
            event->ignore();
            return;
        }
        // The exit is cancelled as soon as one editor refuses; editors asked before it keep their
        // state.
        if (!MayDropEdits()) {
            event->ignore();
            return;
        }
        exitConfirmed_ = true;
        // The program ends all the same: the user learns that the settings of this run are lost.
        if (!WriteSettingsAtExitNow())
            app_.dialogs.ShowMessage(std::string(msg::kWriteFailed) + app_.profile.PathName(),
                                     MessageKind::Warning);
    }
    event->accept();
}

bool MainWindow::MayDropEdits() {
    // Pages are asked in page order, and only those whose editor is modified.
    for (int index = kPatternPage; index <= kConfigurationPage; ++index) {
        DeviceFilePageWidget* page = devicePages_[static_cast<std::size_t>(index)];
        // Unbuilt pages and editors that are not EditedDocuments are skipped.
        auto* document = page ? dynamic_cast<EditedDocument*>(page->Editor()) : nullptr;
        if (!document || !document->IsModified()) continue;
        // The question is about what the user sees.
        SelectPage(index);
        if (!document->MayDropChanges()) return false;
    }
    return true;
}

void MainWindow::UpdateEditMenu() {
    // Off the Pattern page there is no history: the plain Undo and Redo texts are shown, and both
    // actions are disabled.
    const PatternDocument* history =
        patternEditor_ && CurrentPage() == kPatternPage ? &patternEditor_->Document() : nullptr;
    undoAction_->setText(ToQt(history ? history->UndoText() : std::string(msg::kUndo)) +
                         QStringLiteral("\tCtrl + Z"));
    redoAction_->setText(ToQt(history ? history->RedoText() : std::string(msg::kRedo)) +
                         QStringLiteral("\tCtrl + Shift + Z"));
    undoAction_->setEnabled(history && history->CanUndo());
    redoAction_->setEnabled(history && history->CanRedo());
}

void MainWindow::UpdateWindowModified() {
    bool modified = false;
    // The window mark is on if any built editor is modified. Unbuilt pages are null and count as
    // unmodified.
    for (DeviceFilePageWidget* page : devicePages_) {
        const auto* document = page ? dynamic_cast<const EditedDocument*>(page->Editor()) : nullptr;
        modified = modified || (document && document->IsModified());
    }
    setWindowModified(modified);
}

bool MainWindow::WriteSettingsAtExitNow() {
    // Every page is built first, so the exit state carries each page's local files and splits,
    // even for pages never opened.
    BuildRemainingPages();
    // The pages' part; the session adds its values and the chosen ports.
    ExitState pages;
    for (int index = kPatternPage; index <= kConfigurationPage; ++index) {
        if (const DeviceFilePageWidget* page = devicePages_[static_cast<std::size_t>(index)]) {
            pages.localFiles[static_cast<std::size_t>(index)] = page->Logic().LocalPaths();
            pages.pageSplits[static_cast<std::size_t>(index)] = page->SplitSizes();
        }
    }
    pages.folderForPlaySongs = ReadFolderForPlaySongs(app_.profile, app_.programFolder);
    // After BuildRemainingPages the backup page exists; the test guards the pointer all the same.
    if (backupPage_) {
        const BackupPage& backup = backupPage_->Logic();
        pages.backupIsCustom = backup.IsCustom();
        pages.backupSaveFolder = backup.SaveFolder();
        pages.backupDisplayIndex = backup.DisplayIndex();
    }
    // false means the session could not write the settings, and closeEvent then warns the user.
    return app_.session.WriteSettingsAtExit(std::move(pages));
}

}  // namespace veldo::gui
