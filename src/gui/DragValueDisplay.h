#pragma once
// A number the user drags up and down, as the tempo and volume displays of the transport strip:
// each mouse move while the button is down adds (start y - pointer y) / 4 to the value, within
// its range, and puts the pointer back where the drag began, so a long drag keeps going without
// leaving the display. The wheel steps it by one.

#include <QFrame>
#include <QPoint>

namespace veldo::gui {

class DragValueDisplay : public QFrame {
    Q_OBJECT
public:
    DragValueDisplay(QString caption, int minimum, int maximum, QWidget* parent = nullptr);

    int Value() const { return value_; }
    // Shows `value` (clamped) without emitting.
    void SetValue(int value);

    QSize sizeHint() const override;

signals:
    // The user changed the value.
    void valueDragged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Step(int delta);

    QString caption_;
    int minimum_;
    int maximum_;
    int value_;
    bool dragging_ = false;
    QPoint start_;       // global
    QPoint startLocal_;  // in the widget
    int wheelRemainder_ = 0;
};

}  // namespace veldo::gui
