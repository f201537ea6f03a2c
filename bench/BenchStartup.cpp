// Start-up of the desktop app against a minimal Qt 6 window, in the same way: a process that
// builds its window, shows it and ends as soon as the window system has exposed it.
//
//   xvfb-run -a /usr/bin/time -v ./build/bench/bench_startup minimal
//   xvfb-run -a /usr/bin/time -v ./build/bench/bench_startup veldo [DIR]
//
// `veldo` starts the app with the demo module in DIR (a fresh folder when none is given: the
// first start also writes the demo module's factory files). Prints the milliseconds from the
// start of main to the window's first expose and, for veldo, to the moment every page is built
// (just after the first paint); /usr/bin/time gives the peak resident memory ("Maximum resident
// set size").
#include <QApplication>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "AppSession.h"
#include "MainWindow.h"
#include "QtUserDialogs.h"
#include "TempDir.h"
#include "sim/DemoModule.h"

namespace {

// Ends the run once the window is on screen.
class ShownWatch : public QObject {
public:
    // `exitWhenShown`: end the run at the first expose (else the caller ends it).
    ShownWatch(QWidget* window, std::chrono::steady_clock::time_point start, bool exitWhenShown)
        : start_(start), exitWhenShown_(exitWhenShown) {
        window->winId();  // makes the native window, whose expose tells that it is on screen
        window->windowHandle()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            if (!reported_) {
                reported_ = true;
                const auto ms = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start_)
                                    .count();
                std::printf("first shown window after %.1f ms\n", ms);
                std::fflush(stdout);
                if (exitWhenShown_) QTimer::singleShot(0, [] { std::_Exit(0); });
            }
        }
        return false;
    }

private:
    std::chrono::steady_clock::time_point start_;
    bool exitWhenShown_;
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    const std::string_view which = argc > 1 ? argv[1] : "veldo";
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    if (which == "minimal") {
        QWidget window;
        window.resize(1280, 800);
        ShownWatch watch(&window, start, true);
        window.show();
        return QApplication::exec();
    }
    veldo::test::TempDir fresh;
    std::string home = argc > 2 ? std::string(argv[2]) : fresh.path();
    if (home.back() != '/') home += '/';
    veldo::DemoModule demo(home);
    veldo::gui::QtUserDialogs dialogs;
    veldo::gui::AppSession session(home, demo.Backend(), dialogs, true);
    veldo::gui::MainWindow window(session.Context());
    dialogs.SetParent(&window);
    ShownWatch watch(&window, start, false);
    // The pages are built right after the window shows: the run ends when they are.
    QObject::connect(&window, &veldo::gui::MainWindow::pagesBuilt, [start] {
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("every page built after %.1f ms\n", ms);
        std::fflush(stdout);
        // Ends at once: an orderly quit would ask the exit question.
        QTimer::singleShot(0, [] { std::_Exit(0); });
    });
    window.show();
    window.OpenStartupPorts();
    return QApplication::exec();
}
