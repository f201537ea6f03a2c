/*
 * Shows a framed caption over a bold number and changes the number by vertical drags and the
 * wheel, always within [minimum, maximum]. SetValue only clamps and repaints, while Step is the
 * one path that emits valueDragged, and only when the clamped value really moved. A left press
 * starts a drag and stores where it began, each move turns the pointer's travel into steps, and a
 * left release ends it.
 */
#include "DragValueDisplay.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

namespace veldo::gui {

namespace {
// Pixels of pointer travel per step of the value.
constexpr int kPixelsPerStep = 4;
}  // namespace

// The value starts at the bottom of its range until SetValue is called.
DragValueDisplay::DragValueDisplay(QString caption, int minimum, int maximum, QWidget* parent)
    : QFrame(parent),
      caption_(std::move(caption)),
      minimum_(minimum),
      maximum_(maximum),
      value_(minimum) {
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::SizeVerCursor);
    setToolTip(caption_);
    // The minimum size is fixed from the font the widget has at construction.
    setMinimumSize(sizeHint());
}

// Width is the wider of the caption and three digits, plus 20 px; height is two lines of text plus
// 8 px.
QSize DragValueDisplay::sizeHint() const {
    const QFontMetrics fm(font());
    return {
        std::max(fm.horizontalAdvance(caption_), fm.horizontalAdvance(QStringLiteral("000"))) + 20,
        fm.height() * 2 + 8};
}

void DragValueDisplay::SetValue(int value) {
    // For a range of 40 to 300, SetValue(500) shows 300, and an unchanged value skips the repaint.
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_) return;
    value_ = value;
    update();
}

// At the maximum a positive delta clamps back to the same value, so nothing is emitted.
void DragValueDisplay::Step(int delta) {
    const int before = value_;
    SetValue(value_ + delta);
    if (value_ != before) emit valueDragged(value_);
}

void DragValueDisplay::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect area = contentsRect();
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    p.setFont(small);
    p.setPen(palette().color(QPalette::PlaceholderText));
    // The caption takes the upper half in a font at 80% of the widget's size, but never below 6
    // points.
    p.drawText(area.adjusted(0, 2, 0, -area.height() / 2), Qt::AlignHCenter | Qt::AlignVCenter,
               caption_);
    QFont big = font();
    big.setBold(true);
    p.setFont(big);
    p.setPen(palette().color(dragging_ ? QPalette::Highlight : QPalette::WindowText));
    p.drawText(area.adjusted(0, area.height() / 2, 0, -2), Qt::AlignHCenter | Qt::AlignVCenter,
               QString::number(value_));
}

void DragValueDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    // The global point is where QCursor::setPos puts the pointer back, and the local point is what
    // each move measures from.
    start_ = event->globalPosition().toPoint();
    startLocal_ = event->position().toPoint();
    update();
}

void DragValueDisplay::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const int y = event->position().toPoint().y();
    // Integer division truncates toward zero, so rising 9 px gives 2 steps and 3 px gives none.
    // Because the start stays put, small moves add up until they reach 4 px; the leftover pixels
    // of a step are dropped.
    const int delta = (startLocal_.y() - y) / kPixelsPerStep;
    if (delta == 0) return;
    Step(delta);
    // The pointer goes back to where the drag began; where the system does not let a program
    // move the pointer, the next step counts from here instead.
    QCursor::setPos(start_);
    if (QCursor::pos() != start_) startLocal_.setY(y);
}

void DragValueDisplay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    update();
}

void DragValueDisplay::wheelEvent(QWheelEvent* event) {
    // Partial deltas from fine-resolution wheels build up until a full step of
    // DefaultDeltasPerStep is reached, and the remainder keeps its sign, so -150 gives one step
    // down and -30 left over.
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ %= QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) Step(steps);
    // The event is accepted even when no step results, so the wheel never scrolls a parent.
    event->accept();
}

}  // namespace veldo::gui
