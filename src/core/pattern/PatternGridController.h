#pragma once
// The pattern grid's controller: what the grid shows of the document and what the mouse and the
// key commands do on it. It holds the view's own state (the tool, the zoom and scroll, the rows
// there is room for, the highlighted row, the selected note, the Copy Line and Copy All
// clipboards, the gesture running) and turns pixels into edits: every change of the pattern
// goes through the document's edit calls, so it is a named step of the history. The grid widget
// forwards its mouse events in pixels and draws the document as this controller frames it; what
// should sound (auditions) or move (the play cursor) comes back as the gesture's outcome. It
// pushes its own changes (GridChange bits) and follows the document's: undo, a load or another
// section end a gesture and drop a selection the pattern no longer holds.

#include <cstdint>
#include <optional>

#include "common/ChangeSet.h"
#include "pattern/PatternDocument.h"
#include "pattern/PatternGrid.h"

namespace veldo {

// A paint drag adds a note each time the pointer is more than this far from the last one.
inline constexpr int kPaintSpacing = 13;

enum class PatternTool { Paint, Zoom };
enum class MouseButton { Left, Right };

// How a row is auditioned: from the pad-name column (velocity 100, the port reopened only when
// the last such audition is more than 1200 ms old) or by painting or picking a note (velocity
// 96, the port reopened and the note table reloaded).
enum class AuditionSource { Names, Note };

// What a gesture asks of the widget beyond redrawing.
struct GestureOutcome {
    std::optional<int> auditionRow;
    AuditionSource audition = AuditionSource::Note;
    std::optional<std::uint32_t> seekTick;  // the ruler moved the play cursor
    bool contextMenu = false;               // at the highlighted row
    bool noteProperty = false;              // open the Note Property dialog at the pointer
};

// What changed in the grid's framing: a mask of these bits.
enum GridChange : unsigned {
    kGridChangeView = 1u << 0,       // zoom, scroll, the rows there is room for
    kGridChangeSelection = 1u << 1,  // the selected note, the highlighted row
};

class PatternGridController {
public:
    explicit PatternGridController(PatternDocument& document);
    PatternGridController(const PatternGridController&) = delete;
    PatternGridController& operator=(const PatternGridController&) = delete;

    [[nodiscard]] ChangeNotifier::Subscription Subscribe(ChangeNotifier::Listener listener) {
        return notifier_.Subscribe(std::move(listener));
    }

    PatternDocument& Document() { return document_; }
    const PatternDocument& Document() const { return document_; }

    void SetTool(PatternTool tool) { tool_ = tool; }
    PatternTool Tool() const { return tool_; }

    // ---- The grid's mouse. Coordinates are pixels of the editor's grid area.

    GestureOutcome Press(MouseButton button, int x, int y, bool shift);
    GestureOutcome Move(int x, int y, bool shift);
    GestureOutcome Release(MouseButton button, int x, int y);
    GestureOutcome DoubleClick(int x, int y);
    // One notch is +1 (away from the user) or -1.
    void Wheel(int notches, int x, int y, bool ctrl);
    // True while a press's gesture runs (the widget grabs the mouse).
    bool Dragging() const { return mode_ != Mode::None; }

    // ---- Key and menu commands, on the shown section and the highlighted row.

    void CopyLine();
    void PasteLine();
    void ClearLine();
    void CopyAll();
    void PasteAll();
    void ClearAll();

    // ---- Selection.

    const NotePtr& SelectedNote() const { return selected_; }
    int SelectedRow() const { return selectedRow_; }
    NoteProperty SelectedNoteProperty() const { return PatternDocument::PropertyOf(selected_); }
    int HighlightedRow() const { return highlightedRow_; }

    // ---- Zoom and scroll.

    const PatternGrid& Grid() const { return grid_; }
    // The rows the widget has room for; bounds the vertical scroll.
    void SetVisibleRows(int rows);
    int VisibleRows() const { return visibleRows_; }
    void SetScrollBeat(int beat);
    void SetFirstRow(int row);
    // The last beat the horizontal scroll reaches.
    int MaxScrollBeat() const;
    int MaxFirstRow() const;
    // Scrolls so that `tick` is in view (the play cursor), keeping the scroll when it is.
    void ScrollToShow(std::uint32_t tick, int viewWidth);

private:
    enum class Mode { None, Paint, Erase, MoveNote, Ruler };

    // The first note of `row` in the pointer's beat whose square holds the pointer; with
    // `anyHeight` only the pointer's x is tested (an erase drag held on one row).
    NotePtr NoteAt(int row, int x, int y, bool anyHeight) const;
    // Adds a note at the pointer's tick by the paint rule; false when the limit or a note at
    // that very tick refuses it.
    bool AddNoteAt(int row, int x);
    void EraseAt(int row, int x, int y, bool anyHeight);
    void MoveSelected(int x);
    void Select(NotePtr note, int row);
    void SetBeatWidth(int width);
    void DocumentChanged(ChangeSet changes);
    void Push(unsigned changes) { notifier_.Push({changes}); }

    PatternDocument& document_;
    ChangeNotifier notifier_;
    PatternTool tool_ = PatternTool::Paint;
    PatternGrid grid_;
    int visibleRows_ = PatternGrid::kRowCount;
    int highlightedRow_ = 0;
    NotePtr selected_;
    int selectedRow_ = -1;
    int lineSection_ = kMainA;
    int lineRow_ = 0;
    int allSection_ = kMainA;

    Mode mode_ = Mode::None;
    int dragRow_ = -1;  // the row an erase or paint drag began on
    // Moving a note: the pointer's x at the last move. Painting: the x of the last note added
    // (the press's x until one is).
    int lastX_ = 0;

    // Last: it is dropped first, so no push reaches a controller half gone.
    ChangeNotifier::Subscription documentSubscription_;
};

}  // namespace veldo
