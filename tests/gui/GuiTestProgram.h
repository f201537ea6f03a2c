#pragma once
// What the shell's widget tests share: a MIDI backend with names the test chooses that counts
// what is opened, the whole program over a temporary program folder with scripted dialogs, and
// a way to act on a modal dialog once it is up.

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppSession.h"
#include "DemoModule.h"
#include "MainWindow.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "midi/MidiBackend.h"

namespace veldo::test {

class FakeMidiBackend : public MidiBackend {
public:
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    int inputOpens = 0;
    int outputOpens = 0;
    int lastInput = -1;
    int lastOutput = -1;
    // The input is listed but cannot be opened (held by another program).
    bool inputFails = false;

    std::vector<std::string> InputNames() override { return inputs; }
    std::vector<std::string> OutputNames() override { return outputs; }
    bool OpenInput(unsigned index, InputHandler) override {
        ++inputOpens;
        lastInput = static_cast<int>(index);
        return index < inputs.size() && !inputFails;
    }
    void CloseInput() override {}
    bool OpenOutput(unsigned index) override {
        ++outputOpens;
        lastOutput = static_cast<int>(index);
        outputOpen_ = index < outputs.size();
        return outputOpen_;
    }
    void CloseOutput() override { outputOpen_ = false; }
    bool IsOutputOpen() const override { return outputOpen_; }
    bool SendSysEx(std::span<const std::uint8_t>) override { return outputOpen_; }
    // Players send from their own thread.
    bool SendShort(std::uint32_t packed) override {
        std::lock_guard lock(shortsMutex_);
        if (outputOpen_) shorts_.push_back(packed);
        return outputOpen_;
    }
    std::vector<std::uint32_t> Shorts() const {
        std::lock_guard lock(shortsMutex_);
        return shorts_;
    }
    void ClearShorts() {
        std::lock_guard lock(shortsMutex_);
        shorts_.clear();
    }

private:
    std::atomic<bool> outputOpen_{false};
    mutable std::mutex shortsMutex_;
    std::vector<std::uint32_t> shorts_;
};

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
            demo = std::make_unique<gui::DemoModule>(home.path());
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
    // The window keeps to its screen, and the offscreen screen is 800x600: the tests drive it
    // at the size it takes on a desktop.
    void FitWindow() { window->resize(1280, 800); }

    gui::AppContext& app() { return session->Context(); }
    std::string ini() const { return home.file("Cnfg_Pro.ini"); }

    TempDir home;
    RecordingDialogs dialogs;
    FakeMidiBackend fake;
    std::unique_ptr<gui::DemoModule> demo;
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
