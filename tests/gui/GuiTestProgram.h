#pragma once
// What the shell's widget tests share: a MIDI backend with names the test chooses that counts
// what is opened (FakeMidiBackend), the whole program over a temporary program folder with
// scripted dialogs, and a way to act on a modal dialog once it is up.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppSession.h"
#include "FakeMidiBackend.h"
#include "MainWindow.h"
#include "ScriptedDialogsQt.h"
#include "TempDir.h"
#include "midi/MidiBackend.h"
#include "sim/DemoModule.h"

namespace veldo::test {

// Scripted dialogs that also keep what each file and folder dialog was opened with.
class RecordingDialogs : public ScriptedDialogs {
public:
    struct Opened {
        std::string kind;  // "folder" or "open"
        std::string text;  // the folder browser's title, or the open dialog's filter
        std::string start;
    };
    std::optional<std::string> ChooseOpenFile(std::string_view filter,
                                              std::string_view initialName) override {
        Record("open", filter, initialName);
        return ScriptedDialogs::ChooseOpenFile(filter, initialName);
    }
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view start) override {
        Record("folder", title, start);
        return ScriptedDialogs::ChooseFolder(title, start);
    }
    std::vector<Opened> opened;

private:
    void Record(const char* kind, std::string_view text, std::string_view start) {
        std::lock_guard lock(mutex_);
        opened.push_back({kind, std::string(text), std::string(start)});
    }
    std::mutex mutex_;
};

// The program as main builds it, over `home` (a fresh folder, which the test may prepare before
// Start). With `demoMode` the built-in module is the MIDI device, else `fake`.
struct GuiProgram {
    void Start(bool demoMode = false) {
        window.reset();
        session.reset();
        demo.reset();
        MidiBackend* backend = &fake;
        if (demoMode) {
            demo = std::make_unique<DemoModule>(home.path());
            backend = &demo->Backend();
        }
        session = std::make_unique<gui::AppSession>(home.path(), *backend, dialogs, demoMode);
        // The drum synth hears what it is sent, but no test needs a sound card.
        session->Synth().UseSoundCard(false);
        window = std::make_unique<gui::MainWindow>(session->Context());
        FitWindow();
    }
    // The program on a backend of the test's own (a module with faults on a cable), and with
    // dialogs of its own (real ones) when `shown` is given.
    void StartOn(MidiBackend& backend, UserDialogs* shown = nullptr) {
        window.reset();
        session.reset();
        demo.reset();
        session = std::make_unique<gui::AppSession>(home.path(), backend, shown ? *shown : dialogs,
                                                    false);
        window = std::make_unique<gui::MainWindow>(session->Context());
        FitWindow();
    }
    // Start-up's opening of the ports, waited for: the follower of the module has opened the
    // stored ports or ended its search, and the window has heard of it.
    void OpenStartupPorts() {
        window->OpenStartupPorts();
        if (ModuleFollower* follower = app().session.Follower()) {
            const auto settled = [follower] {
                const ModuleLinkState state = follower->Status().state;
                return state != ModuleLinkState::Stopped && state != ModuleLinkState::Searching;
            };
            QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        }
        QCoreApplication::processEvents();
    }
    // The window keeps to its screen, and the offscreen screen is 800x600: the tests drive it
    // at the size it takes on a desktop.
    void FitWindow() { window->resize(1280, 800); }

    gui::AppContext& app() { return session->Context(); }
    std::string ini() const { return home.file("Cnfg_Pro.ini"); }

    TempDir home;
    RecordingDialogs dialogs;
    FakeMidiBackend fake;
    std::unique_ptr<DemoModule> demo;
    std::unique_ptr<gui::AppSession> session;
    std::unique_ptr<gui::MainWindow> window;
};

// While it lives, runs `act` once on the first modal dialog of type D that comes up (the code
// under test opens it with exec() after the watch is made). `seen` tells whether one came.
template <class D>
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(D*)> act) : act_(std::move(act)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialog) return;
            timer_.stop();
            ++seen;
            act_(dialog);
        });
        timer_.start();
    }
    int seen = 0;

private:
    std::function<void(D*)> act_;
    QTimer timer_;
};

}  // namespace veldo::test
