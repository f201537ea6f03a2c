/*
 * Paints the drum grid and turns mouse, wheel and file-drop input into calls on the grid
 * controller. Painting runs in the controller's editor pixels and goes from back to front:
 * background, row stripes, shading past the section's length, ruler and beat lines, notes, then
 * the pad-name column over whatever scrolled beneath it, and last the play cursor. Each change the
 * document or the controller pushes resyncs the scroll bars and schedules a repaint. Moving a
 * scroll bar goes back to the controller, and syncing_ keeps the bars' own updates from echoing
 * back. Each gesture's GestureOutcome is turned into signals by Deliver.
 */
#include "PatternGridWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "GuiSupport.h"
#include "common/Pads.h"
#include "common/Text.h"

namespace veldo::gui {

namespace {

// Colours of the grid.
const QColor kBackground(0xFB, 0xFC, 0xFD);
const QColor kRowStripe(0xF1, 0xF4, 0xF7);
const QColor kBeyondLength(0xE4, 0xE7, 0xEB);
const QColor kNamesBackground(0xEC, 0xEF, 0xF3);
const QColor kHighlight(0xCF, 0xE3, 0xFA);
const QColor kRuler(0xE2, 0xE6, 0xEB);
const QColor kText(0x33, 0x3B, 0x44);
const QColor kBeatLine(0xD9, 0xDE, 0xE4);
const QColor kBarLine(0x9A, 0xA5, 0xB1);
const QColor kNote(0x1F, 0x6F, 0xD1);
const QColor kSelected(0xF2, 0x8C, 0x1C);
const QColor kCursor(0xD9, 0x30, 0x25);

// Bar lines fall on every fourth beat, and at the narrowest zoom only those beats get a ruler
// number.
constexpr int kBeatsPerBar = 4;
constexpr int kTicks = static_cast<int>(kTicksPerBeat);

// A louder note is drawn darker.
QColor NoteColour(int velocity) {
    // Velocity is clamped to 0..127 and then mapped to an opacity from 0.25 to 1: 0 gives 0.25, 64
    // gives about 0.63, and 127 gives 1.0, so even a silent note stays visible.
    const double strength = 0.25 + 0.75 * std::clamp(velocity, 0, 127) / 127.0;
    QColor c = kNote;
    c.setAlphaF(static_cast<float>(strength));
    return c;
}

}  // namespace

PatternGridWidget::PatternGridWidget(PatternGridController& controller, QScrollBar* horizontal,
                                     QScrollBar* vertical, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      document_(controller.Document()),
      horizontal_(horizontal),
      vertical_(vertical) {
    setObjectName(QStringLiteral("PatternGrid"));
    setMouseTracking(true);  // hovering over a note grows the length as a move does
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent first fills the whole widget with kBackground, so Qt doesn't need to clear it
    // beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    connect(horizontal_, &QScrollBar::valueChanged, this, [this](int beat) {
        // Set while SyncScrollBars writes the bars from the controller; without this guard the
        // write would come straight back as a new scroll.
        if (syncing_) return;
        controller_.SetScrollBeat(beat);
    });
    connect(vertical_, &QScrollBar::valueChanged, this, [this](int row) {
        if (syncing_) return;
        controller_.SetFirstRow(row);
    });
    // Every change of the pattern or of its framing is drawn, whoever made it.
    documentChanges_ = controller_.Document().Subscribe([this](ChangeSet) { Changed(); });
    gridChanges_ = controller_.Subscribe([this](ChangeSet) { Changed(); });
}

void PatternGridWidget::Changed() {
    // The bars are synced right away, but the repaint waits for Qt's next paint.
    SyncScrollBars();
    update();
}

QSize PatternGridWidget::sizeHint() const {
    // Room for 32 beats at the starting beat width and for every row, plus one pixel for the line
    // under the last row.
    return {PatternGrid::kTimeLeft + 32 * PatternGrid::kStartBeatWidth,
            PatternGrid::kRowsTop - kTopY + PatternGrid::kRowCount * PatternGrid::kRowHeight + 1};
}

QSize PatternGridWidget::minimumSizeHint() const {
    return {PatternGrid::kTimeLeft + 8 * PatternGrid::kStartBeatWidth,
            PatternGrid::kRowsTop - kTopY + 4 * PatternGrid::kRowHeight};
}

void PatternGridWidget::SetCursorTick(std::uint32_t tick, bool shown) {
    // The cursor timer often reports an unchanged position, and this check skips those repaints.
    if (tick == cursorTick_ && shown == cursorShown_) return;
    cursorTick_ = tick;
    cursorShown_ = shown;
    update();
}

void PatternGridWidget::SyncScrollBars() {
    // The widget's height minus the ruler band that sits above the first row.
    const int rowsHeight = height() - (PatternGrid::kRowsTop - kTopY);
    // SetVisibleRows may push a change, and that push calls Changed and so this method again; the
    // nested call returns here.
    if (syncing_) return;
    syncing_ = true;
    // At least one row, even when the widget is shorter than a row.
    controller_.SetVisibleRows(std::max(1, rowsHeight / PatternGrid::kRowHeight));
    const int shownBeats =
        std::max(1, (width() - PatternGrid::kTimeLeft) / controller_.Grid().beatWidth);
    horizontal_->setRange(0, controller_.MaxScrollBeat());
    horizontal_->setPageStep(shownBeats);
    horizontal_->setValue(controller_.Grid().scrollBeat);
    vertical_->setRange(0, controller_.MaxFirstRow());
    vertical_->setPageStep(controller_.VisibleRows());
    vertical_->setValue(controller_.Grid().firstRow);
    // The vertical bar is hidden once every row fits.
    vertical_->setVisible(controller_.MaxFirstRow() > 0);
    syncing_ = false;
}

void PatternGridWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SyncScrollBars();
}

void PatternGridWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const PatternGrid& grid = controller_.Grid();
    const int w = width();
    const int h = height();
    // Everything below is in the editor's pixels.
    p.translate(0, -kTopY);
    const int bottom = h + kTopY;
    const int rowsTop = PatternGrid::kRowsTop;
    const int firstBeat = grid.scrollBeat;
    // The +1 covers a partly shown beat at the right edge: 250 pixels of time area at a beat width
    // of 20 gives beats firstBeat to firstBeat+13.
    const int lastBeat = firstBeat + (w - PatternGrid::kTimeLeft) / grid.beatWidth + 1;

    p.fillRect(0, kTopY, w, h, kBackground);

    // Rows: stripes, the part beyond the section's length, the highlighted row.
    const int length = document_.ShownLength();
    // A negative length counts as 0, so then the whole time area is shaded as beyond the length.
    const int lengthX = grid.TickToX(static_cast<std::int64_t>(std::max(length, 0)) * kTicks);
    for (int row = grid.firstRow; row < PatternGrid::kRowCount; ++row) {
        const int top = grid.RowTop(row);
        if (top > bottom) break;
        if (row % 2 == 1)
            p.fillRect(PatternGrid::kTimeLeft, top, w, PatternGrid::kRowHeight, kRowStripe);
    }
    // The lines stop at the last row's bottom when the widget is taller than all the rows.
    const int rowsBottom = std::min(bottom, grid.RowTop(PatternGrid::kRowCount));
    if (lengthX < w) {
        // The shading never starts left of the time area, even when the length mark has scrolled
        // out of view.
        const int from = std::max(lengthX, PatternGrid::kTimeLeft);
        p.fillRect(from, rowsTop, w - from, rowsBottom - rowsTop, kBeyondLength);
    }

    // Beat and bar lines, and the ruler's numbers (beats counted from 1).
    p.fillRect(0, PatternGrid::kRulerTop, w, rowsTop - PatternGrid::kRulerTop, kRuler);
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    p.setFont(small);
    // Beat widths of 20 or more label every beat, 10 to 19 every second beat, and anything
    // narrower only the bars.
    const int labelEvery = grid.beatWidth >= 20 ? 1 : (grid.beatWidth >= 10 ? 2 : kBeatsPerBar);
    for (int beat = firstBeat; beat <= lastBeat; ++beat) {
        const int x = grid.TickToX(static_cast<std::int64_t>(beat) * kTicks);
        // Beats that have scrolled under the name column are skipped.
        if (x < PatternGrid::kTimeLeft) continue;
        const bool bar = beat % kBeatsPerBar == 0;
        p.setPen(bar ? kBarLine : kBeatLine);
        // Bar lines run up through the ruler, while beat lines start at the rows.
        p.drawLine(x, bar ? PatternGrid::kRulerTop : rowsTop, x, rowsBottom);
        if (beat % labelEvery == 0) {
            p.setPen(kText);
            p.drawText(QRect(x + 2, PatternGrid::kRulerTop, 40, rowsTop - PatternGrid::kRulerTop),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::number(beat + 1));
        }
    }
    p.setPen(kBeatLine);
    // The <= also draws the line under the last row.
    for (int row = grid.firstRow; row <= PatternGrid::kRowCount; ++row) {
        const int y = grid.RowTop(row);
        if (y > bottom) break;
        p.drawLine(0, y, w, y);
    }

    // Notes: a square at the note's tick, darker for louder notes.
    const CPatternSection& section = document_.Section();
    const NotePtr& selected = controller_.SelectedNote();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int row = grid.firstRow; row < PatternGrid::kRowCount; ++row) {
        const int top = grid.RowTop(row);
        if (top > bottom) break;
        std::vector<NotePtr> notes;
        // The range starts one before firstBeat (not below 0), so a note just left of the view
        // whose square reaches into it is still drawn.
        section.Collect(row, std::max(0, firstBeat - 1), lastBeat, notes);
        for (const NotePtr& note : notes) {
            const int x = grid.TickToX(note->Time());
            // Squares that lie wholly left of the time area or right of the widget are skipped.
            if (x + PatternGrid::kNoteSize < PatternGrid::kTimeLeft || x > w) continue;
            const QRectF square(x + 0.5, top + 1.5, PatternGrid::kNoteSize - 2,
                                PatternGrid::kNoteSize - 3);
            p.setPen(Qt::NoPen);
            // The selection is matched by pointer identity, not by note values.
            const bool isSelected = note == selected;
            p.setBrush(isSelected ? kSelected : NoteColour(note->Velocity()));
            p.drawRoundedRect(square, 3, 3);
            // The selected note gets its orange fill plus a darker outline.
            if (isSelected) {
                p.setPen(QPen(kSelected.darker(140), 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(square, 3, 3);
            }
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // The pad-name column over everything that scrolled beneath it.
    p.fillRect(0, kTopY, PatternGrid::kTimeLeft, h, kNamesBackground);
    p.fillRect(0, PatternGrid::kRulerTop, PatternGrid::kTimeLeft, rowsTop - PatternGrid::kRulerTop,
               kRuler);
    p.setFont(font());
    for (int row = grid.firstRow; row < PatternGrid::kRowCount; ++row) {
        const int top = grid.RowTop(row);
        if (top > bottom) break;
        if (row == controller_.HighlightedRow())
            p.fillRect(0, top, PatternGrid::kNameColumnWidth, PatternGrid::kRowHeight, kHighlight);
        p.setPen(kText);
        p.drawText(QRect(6, top, PatternGrid::kNameColumnWidth - 8, PatternGrid::kRowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   ToQt(kPadNames[static_cast<std::size_t>(row)]));
        p.setPen(kBeatLine);
        p.drawLine(0, top, PatternGrid::kTimeLeft, top);
    }
    p.setPen(kBarLine);
    p.drawLine(PatternGrid::kTimeLeft, kTopY, PatternGrid::kTimeLeft, bottom);

    // The play cursor.
    if (cursorShown_) {
        const int x = grid.TickToX(cursorTick_);
        // The cursor is drawn only inside the time area.
        if (x >= PatternGrid::kTimeLeft && x <= w) {
            p.setPen(QPen(kCursor, 2));
            p.drawLine(x, PatternGrid::kRulerTop, x, rowsBottom);
        }
    }
}

// Every field that is set in the outcome emits its own signal in this order, so one gesture can
// both audition and seek.
void PatternGridWidget::Deliver(const GestureOutcome& outcome, QPoint globalPos) {
    if (outcome.auditionRow) emit auditionRequested(*outcome.auditionRow, outcome.audition);
    if (outcome.seekTick) emit seekRequested(*outcome.seekTick);
    if (outcome.contextMenu) emit contextMenuRequested(globalPos);
    if (outcome.noteProperty) emit notePropertyRequested(globalPos);
}

namespace {
std::optional<MouseButton> ButtonOf(Qt::MouseButton button) {
    // Only the left and right buttons start gestures; press and release of any other button are
    // dropped.
    if (button == Qt::LeftButton) return MouseButton::Left;
    if (button == Qt::RightButton) return MouseButton::Right;
    return std::nullopt;
}
Qt::MouseButton ToQtButton(MouseButton button) {
    // Only ever called with values that ButtonOf produced, so anything that isn't Left must be
    // Right.
    return button == MouseButton::Left ? Qt::LeftButton : Qt::RightButton;
}
}  // namespace

void PatternGridWidget::mousePressEvent(QMouseEvent* event) {
    const auto button = ButtonOf(event->button());
    if (!button) return;
    const QPoint at = ToEditor(event->position().toPoint());
    // Remembered so mouseMoveEvent can notice when this button's release never arrived.
    pressed_ = button;
    Deliver(controller_.Press(*button, at.x(), at.y(), event->modifiers() & Qt::ShiftModifier),
            event->globalPosition().toPoint());
}

void PatternGridWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = ToEditor(event->position().toPoint());
    // A message box that came up during the gesture (an audition's first sound, say) took its
    // release: the gesture ends here, or every move would go on painting.
    if (controller_.Dragging() && pressed_ && !(event->buttons() & ToQtButton(*pressed_))) {
        // The button is copied before pressed_ is cleared, because Release still needs it.
        const MouseButton button = *pressed_;
        pressed_.reset();
        Deliver(controller_.Release(button, at.x(), at.y()), event->globalPosition().toPoint());
        return;
    }
    // What the move changed is drawn when it is pushed; hovering mostly changes nothing.
    Deliver(controller_.Move(at.x(), at.y(), event->modifiers() & Qt::ShiftModifier),
            event->globalPosition().toPoint());
}

void PatternGridWidget::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = ButtonOf(event->button());
    if (!button) return;
    // Releasing a different button leaves the running gesture's button recorded.
    if (pressed_ == button) pressed_.reset();
    const QPoint at = ToEditor(event->position().toPoint());
    Deliver(controller_.Release(*button, at.x(), at.y()), event->globalPosition().toPoint());
}

void PatternGridWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = ToEditor(event->position().toPoint());
    // A right double-click is treated as a second right press, so quick right clicks all still
    // count.
    if (event->button() == Qt::LeftButton)
        Deliver(controller_.DoubleClick(at.x(), at.y()), event->globalPosition().toPoint());
    else
        mousePressEvent(event);
}

void PatternGridWidget::wheelEvent(QWheelEvent* event) {
    // Parts of a notch add up across events: two deltas of 60 make one notch with nothing left
    // over, and -180 makes -1 notch with -60 kept for later, since C++ division truncates toward
    // zero.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ %= QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) {
        const QPoint at = ToEditor(event->position().toPoint());
        // Ctrl is passed on as a flag; what it changes is up to the controller.
        controller_.Wheel(notches, at.x(), at.y(), event->modifiers() & Qt::ControlModifier);
    }
    // The event is accepted even when no whole notch has built up yet, so a partial turn doesn't
    // scroll a parent widget.
    event->accept();
}

// ---- Dropping a MIDI file -----------------------------------------------------------------------

namespace {

// The one local MIDI file a drag carries, or an empty text.
QString DraggedMidiFile(const QMimeData* mime) {
    // A drag carrying several files, or none, is refused.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    // The extension check ignores case, so ".MID" counts.
    const bool midi = path.endsWith(QStringLiteral(".mid"), Qt::CaseInsensitive) ||
                      path.endsWith(QStringLiteral(".midi"), Qt::CaseInsensitive);
    return midi ? path : QString();
}

}  // namespace

void PatternGridWidget::dragEnterEvent(QDragEnterEvent* event) {
    // If the drag isn't accepted here, Qt refuses the drop and dropEvent never runs for it.
    if (!DraggedMidiFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PatternGridWidget::dropEvent(QDropEvent* event) {
    const QString path = DraggedMidiFile(event->mimeData());
    // The data is checked again at the drop, so dropEvent never relies on what dragEnterEvent saw.
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    emit midiFileDropped(path);
}

}  // namespace veldo::gui
