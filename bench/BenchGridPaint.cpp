// How long the pattern editor's grid takes to paint a frame: a 128-beat section holding 300
// notes, painted into an image of the size of a large editor, at the narrowest zoom (the whole
// section in view) and at the start zoom. Reports the mean, p50, p99 and worst time per frame.
//
//   QT_QPA_PLATFORM=offscreen bench_grid_paint [frames]     (1000 by default)
//
// Not a test: the figures depend on the machine.
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PatternGridWidget.h"
#include "TempDir.h"
#include "common/UserDialogs.h"
#include "pattern/PatternFile.h"

namespace veldo {
namespace {

class QuietDialogs : public UserDialogs {
public:
    void ShowMessage(std::string_view, MessageKind, std::string_view) override {}
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> ChooseOpenFile(std::string_view, std::string_view) override {
        return {};
    }
    std::optional<std::string> ChooseSaveFile(std::string_view, std::string_view) override {
        return {};
    }
    std::optional<std::string> ChooseFolder(std::string_view, std::string_view) override {
        return {};
    }
};

// 300 notes spread over the 128 beats and the 15 pads, loaded the way the editor opens a file.
bool LoadBenchPattern(PatternDocument& document, const test::TempDir& dir) {
    CPattern pattern;
    constexpr int kNotes = 300;
    constexpr std::uint32_t kTicks = 128 * 192;
    for (int i = 0; i < kNotes; ++i) {
        const std::uint32_t tick = static_cast<std::uint32_t>(i) * kTicks / kNotes;
        pattern.Section(kMainA).Add(
            i % 15, static_cast<std::int32_t>(tick / 192),
            std::make_shared<CNote>(tick, static_cast<std::uint8_t>(40 + i % 88)));
    }
    PatternAttributes attributes;
    attributes.length = {128, 128, 1, 1};
    const std::string path = dir.file("bench.ptn");
    if (!SavePattern(pattern, attributes, path).ok()) return false;
    NoteTable table{};
    for (std::size_t pad = 0; pad < 15; ++pad) table[pad] = static_cast<std::uint8_t>(36 + pad);
    return document.Edit(path, table) && document.NoteCount() == kNotes;
}

void Measure(gui::PatternGridWidget& grid, int frames, const char* label) {
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        grid.render(&image);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    auto at = [&](double q) {
        return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
    };
    std::printf("%-28s frames %5d  mean %6.3f ms  p50 %6.3f ms  p99 %6.3f ms  max %6.3f ms\n",
                label, frames, sum / static_cast<double>(ms.size()), at(0.5), at(0.99), ms.back());
}

}  // namespace
}  // namespace veldo

int main(int argc, char** argv) {
    using namespace veldo;
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    test::TempDir dir;
    QuietDialogs dialogs;
    PatternDocument document(dialogs);
    PatternGridController editor(document);
    if (!LoadBenchPattern(document, dir)) {
        std::fprintf(stderr, "could not build the bench pattern\n");
        return 1;
    }
    QScrollBar horizontal(Qt::Horizontal);
    QScrollBar vertical(Qt::Vertical);
    gui::PatternGridWidget grid(editor, &horizontal, &vertical);
    grid.resize(1400, 260);
    grid.SetCursorTick(5000, true);
    editor.SetTool(PatternTool::Zoom);
    for (int i = 0; i < 8; ++i) editor.Press(MouseButton::Right, 300, 60, false);  // down to 4 px
    Measure(grid, frames, "whole section (4 px/beat)");
    for (int i = 0; i < 8; ++i) editor.Press(MouseButton::Left, 300, 60, false);  // back to 20
    Measure(grid, frames, "start zoom (20 px/beat)");
    return 0;
}
