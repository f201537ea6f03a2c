#pragma once
// The main window: the menu, the status bar with the full path of the file in use, the docking
// "Functions" bar and the view that shows one of the five pages. It is the engine's owner
// (its notifications of files the module pushes show the backup notice), opens the option
// dialogs, and runs the exit procedure: a question, the save question of each editor holding
// unsaved changes, then the settings file rebuilt from the live values in one atomic replace.
// Its title carries the unsaved mark while any editor holds unsaved changes.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <string>

#include "AppContext.h"
#include "settings/OptionRules.h"

class QAction;
class QLabel;
class QTimer;

namespace veldo::gui {

class BackupNoticeBox;
class BackupPageWidget;
class DeviceFilePageWidget;
class FunctionBar;
class PageView;
class PatternEditorWidget;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the frame, the function bar, the view and the five pages, and makes this window
    // the engine's owner. The pages read their own sections of the settings as they are built.
    explicit MainWindow(AppContext& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: follows the module through the ports of the stored names (opened when they are
    // listed, awaited when not); when no port was ever chosen, or the chosen ones are absent,
    // the module is searched for without a box and without holding up the window. In the demo
    // the built-in module's ports are opened.
    void OpenStartupPorts();

    // Shows page `index` (0 Pattern, 1 Song, 2 Kit, 3 Configuration, 4 Backup) and marks it in
    // the function bar; an index of 5 or more is ignored.
    void SelectPage(int index);
    int CurrentPage() const;
    // Page `index`, built first when it is not yet.
    QWidget* Page(int index);

    // "Full Path: " + `path` on the status bar. Any thread may call it.
    void ShowFullPath(const std::string& path);
    QString FullPathText() const;

    // The Midi Device dialog's OK with the chosen rows (-1: no row) and their names: refused
    // without a change when either name holds "VIRTUAL"; otherwise the rows become the
    // selected ports, this window the engine's owner, and both ports are opened again. A list
    // without a chosen row keeps its previous port.
    void ApplyMidiDeviceChoice(int inputRow, const std::string& inputName, int outputRow,
                               const std::string& outputName);

    // The notice box of a file the module pushes: shown at the start (false), removed when it
    // is complete (true).
    BackupNoticeBox* BackupNotice() const;

    // Whether the window has rested for 350 ms since its last minimise, maximise or restore.
    bool IsWindowSettled() const { return settled_; }

    // How the manual is opened (tests put a recorder here).
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { openUrl_ = std::move(opener); }

    FunctionBar* FunctionsBar() const { return functionBar_; }
    PageView* View() const { return view_; }
    QAction* ExitAction() const { return exitAction_; }
    // Edit: the pattern editor's Undo and Redo, named for the step each takes ("Undo Paint").
    QAction* UndoAction() const { return undoAction_; }
    QAction* RedoAction() const { return redoAction_; }
    QAction* StatusBarAction() const { return statusAction_; }
    QAction* FunctionBarAction() const { return functionBarAction_; }
    QAction* MidiDeviceAction() const { return midiAction_; }
    QAction* PathSettingAction() const { return pathAction_; }
    QAction* CustomizeAction() const { return customizeAction_; }
    QAction* AboutAction() const { return aboutAction_; }
    QAction* ContentsAction() const { return contentsAction_; }

public slots:
    void OpenMidiDeviceDialog();
    void OpenPathSettingDialog();
    void OpenCustomizeDialog();
    void OpenAbout();
    void OpenContents();
    void OnUnsolicited(bool complete);
    // The follower opened, lost or found the module: the port names and the status bar follow.
    void OnModuleLink();

signals:
    // Space while the Pattern page is shown, unless a text field, button, check box or combo
    // box has the focus (the key is theirs): start or stop pattern playback.
    void playToggleRequested();
    // Every page has been built (once, shortly after the window first shows).
    void pagesBuilt();
    // The window is being minimised, maximised or restored (the Song page listens).
    void windowStateChanging();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    // The window goes on screen with stand-ins for its pages; the pages are built right after
    // its first paint (or sooner, for any page something asks for), so the window appears
    // without waiting for them. Building a page is what starts its logic, so all are built
    // before anything can be done with them.
    void BuildPages();
    void EnsurePage(int index);
    // The shown page publishes its file again (a page built out of view published its own).
    void ShowShownPagePath();
    // Builds every page not built yet (pagesBuilt follows when that built any).
    void BuildRemainingPages();
    QWidget* MakePage(int index);
    void UpdateMidiStatus();
    // Each editor with unsaved changes asks whether to save them (its page shown meanwhile);
    // false when one was cancelled.
    bool MayDropEdits();
    void UpdateWindowModified();
    // The Edit menu's items from the pattern editor's history (the Pattern page shown).
    void UpdateEditMenu();
    // The exit rebuild of the settings file; false when the file could not be replaced.
    bool WriteSettingsAtExitNow();
    bool IsSpaceForPlayback(QObject* watched, QEvent* event) const;

    AppContext& app_;
    FunctionBar* functionBar_ = nullptr;
    PageView* view_ = nullptr;
    std::array<DeviceFilePageWidget*, 4> devicePages_{};  // Pattern, Song, Kit, Configuration
    BackupPageWidget* backupPage_ = nullptr;
    QLabel* fullPath_ = nullptr;
    QLabel* midiStatus_ = nullptr;
    QPointer<BackupNoticeBox> notice_;

    QAction* exitAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QPointer<PatternEditorWidget> patternEditor_;
    QAction* statusAction_ = nullptr;
    QAction* functionBarAction_ = nullptr;
    QAction* midiAction_ = nullptr;
    QAction* pathAction_ = nullptr;
    QAction* customizeAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* contentsAction_ = nullptr;

    QTimer* settleTimer_ = nullptr;
    bool settled_ = true;
    bool exitConfirmed_ = false;
    bool shownBefore_ = false;
    std::array<bool, 5> built_{};
    bool remainingQueued_ = false;
    std::function<bool(const QUrl&)> openUrl_;
};

}  // namespace veldo::gui
