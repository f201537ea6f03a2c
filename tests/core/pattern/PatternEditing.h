#pragma once
// What the pattern tests share: a document with its grid controller, driven by the mouse in the
// editor's pixels, and the notes of a track as (time, velocity).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ScriptedDialogs.h"
#include "common/ChangeSet.h"
#include "pattern/PatternDocument.h"
#include "pattern/PatternGridController.h"

namespace veldo::test {

// A pixel inside row `row` of the view (5 below its top).
inline int RowY(int row) { return PatternGrid::kRowsTop + PatternGrid::kRowHeight * row + 5; }

struct Hit {
    std::uint32_t time;
    int velocity;
    bool operator==(const Hit&) const = default;
};

inline std::vector<Hit> Hits(const CPatternSection& section, int track) {
    std::vector<Hit> hits;
    for (const auto& [beat, note] : section.Track(track)->Notes()) {
        EXPECT_EQ(beat, note->BeatIndex()) << "a note filed under the wrong beat";
        hits.push_back({note->Time(), note->Velocity()});
    }
    return hits;
}

class PatternEditingTest : public ::testing::Test {
protected:
    GestureOutcome Click(int x, int y, MouseButton button = MouseButton::Left) {
        GestureOutcome out = grid.Press(button, x, y, false);
        grid.Release(button, x, y);
        return out;
    }
    // Paints one note per 15 pixels along `row`, `count` notes in all.
    void PaintRow(int row, int count) {
        for (int i = 0; i < count; ++i) Click(107 + 15 * i, RowY(row));
    }
    // `total` notes over the rows from 0 on, 20 a row.
    void PaintNotes(int total) {
        for (int row = 0; total > 0; ++row, total -= 20) PaintRow(row, std::min(total, 20));
    }

    ScriptedDialogs dialogs;
    PatternDocument document{dialogs};
    PatternGridController grid{document};
};

// Every change set a notifier pushes, in order.
struct RecordedChanges {
    std::vector<unsigned> sets;
    ChangeNotifier::Listener Listener() {
        return [this](ChangeSet changes) { sets.push_back(changes.bits); };
    }
    // All bits pushed since the last Take, and forgets them.
    unsigned Take() {
        unsigned all = 0;
        for (unsigned bits : sets) all |= bits;
        sets.clear();
        return all;
    }
};

}  // namespace veldo::test
