#pragma once
// The pattern editor's grid: the pad-name column, the ruler and the 15 pad rows against time,
// painted from the pattern document as the grid's controller frames it. Every mouse event goes
// to the controller in its own pixels (the ruler starts at the top of this widget); what a
// gesture asks for beyond a redraw comes out as a signal. It repaints when the document or the
// controller pushes a change, whoever made it, and keeps the scroll bars beside it in step with
// the controller's scroll.

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "common/ChangeSet.h"
#include "pattern/PatternGridController.h"

class QScrollBar;

namespace veldo::gui {

class PatternGridWidget : public QWidget {
    Q_OBJECT
public:
    // The editor's y of this widget's top edge: the ruler's top.
    static constexpr int kTopY = PatternGrid::kRulerTop;

    PatternGridWidget(PatternGridController& controller, QScrollBar* horizontal,
                      QScrollBar* vertical, QWidget* parent = nullptr);

    // Where the play cursor is drawn, in ticks; nothing hides it.
    void SetCursorTick(std::uint32_t tick, bool shown);
    // The scroll bars and the visible rows from the controller (after a change of the pattern,
    // the framing or the size).
    void SyncScrollBars();

    // A widget point in the editor's pixels and back (tests click at grid coordinates).
    static QPoint ToEditor(QPoint widgetPoint) {
        return {widgetPoint.x(), widgetPoint.y() + kTopY};
    }
    static QPoint FromEditor(int x, int y) { return {x, y - kTopY}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A row to sound, from the names column or from painting or picking a note.
    void auditionRequested(int row, veldo::AuditionSource source);
    void seekRequested(std::uint32_t tick);
    // The context menu at a global position.
    void contextMenuRequested(QPoint globalPos);
    // The Note Property dialog for the selected note, at a global position.
    void notePropertyRequested(QPoint globalPos);
    // A MIDI file (.mid, .midi) was dropped on the grid.
    void midiFileDropped(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Deliver(const GestureOutcome& outcome, QPoint globalPos);
    void Changed();

    PatternGridController& controller_;
    const PatternDocument& document_;
    QScrollBar* horizontal_;
    QScrollBar* vertical_;
    std::uint32_t cursorTick_ = 0;
    bool cursorShown_ = false;
    bool syncing_ = false;
    int wheelRemainder_ = 0;                     // high-resolution wheels send parts of a notch
    std::optional<veldo::MouseButton> pressed_;  // the button of the gesture running
    ChangeNotifier::Subscription documentChanges_;
    ChangeNotifier::Subscription gridChanges_;
};

}  // namespace veldo::gui
