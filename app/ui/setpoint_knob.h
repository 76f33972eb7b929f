// The setpoint knob: a dial drawn as an instrument knob, whose position is a value with the mode's
// decimals, range and unit. The arrow keys move it by the arrow step, Page Up and Page Down by the
// page step and each wheel notch by the wheel step; the small deltas of a touch-pad add up to
// notches. Dragging turns it by the angle the pointer travels round its centre, so a click alone
// changes nothing.
#pragma once

#include <QDial>
#include <QString>

namespace veldar::ui {

class SetpointKnob : public QDial {
  Q_OBJECT
 public:
  explicit SetpointKnob(QWidget* parent);

  void setUnit(const QString& unit);
  QString unit() const { return unit_; }
  void setDecimals(int decimals);
  int decimals() const { return decimals_; }
  // The position is kept (clamped into the new range).
  void setValueRange(double minimum, double maximum);
  double minimumValue() const { return minimum_; }
  double maximumValue() const { return maximum_; }
  void setSteps(double arrow, double page, double wheel);
  double arrowStep() const { return arrowStep_; }
  double pageStep() const { return pageStep_; }
  double wheelStep() const { return wheelStep_; }
  double position() const;
  // The position with the mode's decimals and unit, as the knob shows it.
  QString positionText() const;
  // The smallest change of the position: one unit of its last decimal.
  double resolution() const;
  // Moves the knob without reporting a change.
  void setPosition(double target);
  // Moves the knob as a finished turn by the user (reported as a change and its end).
  void turnTo(double target);

 signals:
  void PositionChange(double position);          // while it turns
  void PositionChangeFinished(double position);  // mouse released, key or wheel step done
  void MouseDown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int ticksFor(double amount) const;   // ticks of a step, at least one
  int ticksAt(double target) const;    // the dial value of a position, clamped into the range
  void applyRange(double keep);
  double pointerAngle(const QPointF& pos) const;  // degrees, counter-clockwise

  QString unit_ = QStringLiteral("A");
  int decimals_ = 4;
  double minimum_ = 0;
  double maximum_ = 1;
  double arrowStep_ = 0;
  double pageStep_ = 0;
  double wheelStep_ = 0;
  bool silent_ = false;
  int wheelRemainder_ = 0;  // wheel delta short of a notch, in eighths of a degree
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF pressPos_;
  double lastAngle_ = 0;
  double turnedTicks_ = 0;  // ticks the drag has turned, fractions included
  int valueAtPress_ = 0;
};

}  // namespace veldar::ui
