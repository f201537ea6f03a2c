#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pattern/PatternHistory.h"

namespace veldo {
namespace {

// A state told apart by the length of Main A.
PatternState StateOf(int length) {
    PatternState state;
    state.length[0] = length;
    return state;
}

// The history's clean point: where it stood when the pattern was last opened or saved.
TEST(PatternHistoryTest, TheCleanPointIsWhereTheFileWasLastOpenedOrSaved) {
    struct Case {
        const char* what;
        std::vector<std::string> script;  // r: record, u: undo, d: redo, c: mark clean, m: merge
        bool clean;
    };
    const Case cases[] = {
        {"fresh", {}, true},
        {"an edit", {"r"}, false},
        {"an edit undone", {"r", "u"}, true},
        {"undone and redone", {"r", "u", "d"}, false},
        {"saved after two edits", {"r", "r", "c"}, true},
        {"saved, then one undone", {"r", "r", "c", "u"}, false},
        {"saved, undone, redone", {"r", "r", "c", "u", "d"}, true},
        {"an edit undone and another made", {"r", "u", "r"}, false},
        {"that one undone again", {"r", "u", "r", "u"}, true},
        {"the step saved after is replaced", {"r", "c", "u", "r", "u"}, false},
        {"a typed edit joins the last", {"m", "m", "u"}, true},
        {"saving ends the joining", {"m", "c", "m", "u"}, true},
    };
    for (const Case& c : cases) {
        PatternHistory history;
        int length = 1;
        for (const std::string& step : c.script) {
            if (step == "r" || step == "m") {
                history.Record(step == "m" ? "Length" : "Paint", StateOf(length),
                               StateOf(length + 1), step == "m");
                ++length;
            } else if (step == "u") {
                history.Undo();
            } else if (step == "d") {
                history.Redo();
            } else {
                history.MarkClean();
            }
        }
        EXPECT_EQ(history.IsClean(), c.clean) << c.what;
    }
}

TEST(PatternHistoryTest, ACleanPointDroppedBeyondTheDepthIsNeverReachedAgain) {
    PatternHistory history;
    for (std::size_t i = 0; i <= PatternHistory::kDepth; ++i)
        history.Record("Paint", StateOf(static_cast<int>(i)), StateOf(static_cast<int>(i) + 1));
    while (history.CanUndo()) history.Undo();
    EXPECT_FALSE(history.IsClean());
}

TEST(PatternHistoryTest, StepsKeepTheirNamesAndTypingJoinsOnlyItsOwnKind) {
    PatternHistory history;
    history.Record("Paint", StateOf(1), StateOf(2));
    history.Record("Length", StateOf(2), StateOf(3), true);
    history.Record("Length", StateOf(3), StateOf(12), true);
    EXPECT_EQ(history.UndoName(), "Length");
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(history.UndoName(), "Paint") << "the typed length was one step";
    EXPECT_EQ(history.RedoName(), "Length");
    EXPECT_EQ(history.Redo()->length[0], 12);

    // After an undo a new length is a step of its own.
    history.Undo();
    history.Record("Length", StateOf(2), StateOf(7), true);
    history.Undo();
    EXPECT_EQ(history.UndoName(), "Paint");

    // Typed back to where it began, the step is gone.
    PatternHistory typed;
    typed.Record("Length", StateOf(1), StateOf(15), true);
    typed.Record("Length", StateOf(15), StateOf(1), true);
    EXPECT_FALSE(typed.CanUndo());
    EXPECT_TRUE(typed.IsClean());
}

}  // namespace
}  // namespace veldo
