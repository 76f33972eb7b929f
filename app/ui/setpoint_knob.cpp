/*
 * Maps a real-valued setpoint onto QDial's integer ticks, one tick per unit of the last decimal,
 * so the dial value is (position − minimum) / resolution. Every range, decimals or step change
 * goes through applyRange, which rebuilds the tick range and steps and then restores the previous
 * position without signalling. Keys, wheel and dragging move the dial: each move emits
 * PositionChange through the valueChanged connection, and a finished gesture that changed the
 * value emits PositionChangeFinished. setPosition and applyRange stay quiet through silent_.
 */
#include "app/ui/setpoint_knob.h"

#include "app/ui/instrument_accessibility.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veldar::ui {

namespace {
const QColor kAccent(0x31, 0xd0, 0xaa);
const QColor kMuted(0x5a, 0x66, 0x75);
constexpr int kMajorTicks = 6;
constexpr int kWheelNotch = 120;
constexpr double kStartAngle = 225, kSweepAngle = 270;  // degrees: the scale runs clockwise from lower left
}  // namespace

SetpointKnob::SetpointKnob(QWidget* parent) : QDial(parent) {
  InstallInstrumentAccessibility();
  setObjectName(QStringLiteral("iKnobVoltage"));
  setNotchesVisible(true);
  setWrapping(false);
  setMinimumSize(170, 170);
  setFocusPolicy(Qt::StrongFocus);
  applyRange(0);
  connect(this, &QDial::valueChanged, this, [this] {
    if (!silent_) emit PositionChange(position());
  });
}

// With 4 decimals the resolution is 0.0001, which is one dial tick.
double SetpointKnob::resolution() const { return std::pow(10.0, -decimals_); }

int SetpointKnob::ticksFor(double amount) const {
  // Steps below half a tick, including the default 0, still move one tick; 0.001 at 4 decimals is
  // 10 ticks.
  return std::max(1, static_cast<int>(std::lround(amount / resolution())));
}

double SetpointKnob::position() const { return minimum_ + value() * resolution(); }

QString SetpointKnob::positionText() const {
  return QString::number(position(), 'f', decimals_) + QLatin1Char(' ') + unit_;
}

int SetpointKnob::ticksAt(double target) const {
  // On 0..1 with 4 decimals, 0.25 gives 2500 ticks and 2 clamps to 10000.
  return static_cast<int>(std::lround((std::clamp(target, minimum_, maximum_) - minimum_) / resolution()));
}

void SetpointKnob::turnTo(double target) {
  const int before = value();
  setValue(ticksAt(target));
  if (value() != before) emit PositionChangeFinished(position());
}

void SetpointKnob::setPosition(double target) {
  silent_ = true;
  setValue(ticksAt(target));
  silent_ = false;
  update();
}

void SetpointKnob::applyRange(double keep) {
  silent_ = true;
  // The tick range is set before setPosition, or setValue would clamp to the old range; silent_
  // hides the valueChanged that clamping here may cause.
  setRange(0, static_cast<int>(std::lround((maximum_ - minimum_) / resolution())));
  setSingleStep(ticksFor(arrowStep_));
  QDial::setPageStep(ticksFor(pageStep_));
  silent_ = false;
  setPosition(keep);
}

void SetpointKnob::setUnit(const QString& unit) {
  unit_ = unit;
  update();
}

void SetpointKnob::setDecimals(int decimals) {
  // Read before decimals_ changes, since 2500 ticks mean 0.25 at 4 decimals but 25 at 2.
  const double keep = position();
  decimals_ = std::clamp(decimals, 0, 6);
  applyRange(keep);
}

void SetpointKnob::setValueRange(double minimum, double maximum) {
  const double keep = position();
  minimum_ = minimum;
  // A maximum below the minimum gives a range of zero ticks.
  maximum_ = std::max(minimum, maximum);
  applyRange(keep);
}

void SetpointKnob::setSteps(double arrow, double page, double wheel) {
  arrowStep_ = arrow;
  pageStep_ = page;
  wheelStep_ = wheel;
  applyRange(position());
}

void SetpointKnob::keyPressEvent(QKeyEvent* event) {
  const int before = value();
  QDial::keyPressEvent(event);
  if (value() != before) emit PositionChangeFinished(position());
}

void SetpointKnob::wheelEvent(QWheelEvent* event) {
  // Accepted even when no notch is complete, so the wheel never scrolls a parent.
  event->accept();
  const int delta = event->angleDelta().y();
  // A turn the other way starts afresh rather than first undoing what was left over.
  if ((delta > 0 && wheelRemainder_ < 0) || (delta < 0 && wheelRemainder_ > 0)) wheelRemainder_ = 0;
  wheelRemainder_ += delta;
  // Touch-pad deltas 40, 40 and 50 sum to 130: one notch, 10 left over; division truncates toward
  // zero, so −130 gives −1 notch and −10 left.
  const int notches = wheelRemainder_ / kWheelNotch;
  wheelRemainder_ -= notches * kWheelNotch;
  if (notches == 0) return;
  const int before = value();
  setValue(value() + notches * ticksFor(wheelStep_));
  if (value() != before) emit PositionChangeFinished(position());
}

double SetpointKnob::pointerAngle(const QPointF& pos) const {
  const QPointF fromCentre = pos - QRectF(rect()).center();
  // The y difference is negated because widget y grows downward, giving the usual
  // counter-clockwise angle in −180..180.
  return qRadiansToDegrees(std::atan2(-fromCentre.y(), fromCentre.x()));
}

void SetpointKnob::mousePressEvent(QMouseEvent* event) {
  // Emitted for every button, before non-left presses are ignored.
  emit MouseDown();
  if (event->button() != Qt::LeftButton) return event->ignore();
  event->accept();
  pressed_ = true;
  dragging_ = false;
  pressPos_ = event->position();
  lastAngle_ = pointerAngle(pressPos_);
  turnedTicks_ = 0;
  valueAtPress_ = value();
}

void SetpointKnob::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return event->ignore();
  event->accept();
  if (!dragging_) {
    // Movement under the drag distance counts as a click and turns nothing.
    if ((event->position() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
  }
  const double angle = pointerAngle(event->position());
  // The shorter way round from the last angle; clockwise (a falling angle) turns up.
  const double turned = std::remainder(lastAngle_ - angle, 360.0);
  // From 170 to −170 degrees, across the left side, turned is −20: counter-clockwise, so the value
  // falls.
  lastAngle_ = angle;
  // Turning on past an end stop is not stored up: turning back moves the knob at once.
  turnedTicks_ = std::clamp(turnedTicks_ + turned / kSweepAngle * (maximum() - minimum()),
                            double(minimum() - valueAtPress_), double(maximum() - valueAtPress_));
  setValue(valueAtPress_ + static_cast<int>(std::lround(turnedTicks_)));
}

void SetpointKnob::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return event->ignore();
  event->accept();
  pressed_ = false;
  dragging_ = false;
  // One PositionChangeFinished per drag, and none when it ends on the value it began with.
  if (value() != valueAtPress_) emit PositionChangeFinished(position());
}

void SetpointKnob::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height()) - 12;
  const QRectF face((width() - side) / 2, (height() - side) / 2, side, side);
  // A range of zero ticks uses 1 so the division is defined, and the pointer sits at the start.
  const qreal span = maximum() > minimum() ? maximum() - minimum() : 1;
  const qreal fraction = (value() - minimum()) / span;
  const QPointF c = face.center();
  const qreal r = side / 2;

  // Six major ticks labelled with one decimal.
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
  p.setFont(small);
  for (int i = 0; i < kMajorTicks; ++i) {
    // i = 0 sits at 225 degrees and i = 5 at −45, 54 degrees apart.
    const qreal angle = qDegreesToRadians(kStartAngle - kSweepAngle * i / (kMajorTicks - 1.0));
    const QPointF dir(std::cos(angle), -std::sin(angle));
    p.setPen(QPen(kMuted, 2));
    p.drawLine(c + dir * (r - 14), c + dir * (r - 22));
    const double label = minimum_ + (maximum_ - minimum_) * i / (kMajorTicks - 1.0);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(c + dir * (r - 6) - QPointF(22, 7), QSizeF(44, 14)), Qt::AlignCenter,
               QString::number(label, 'f', 1));
  }
  const QRectF arcRect = face.adjusted(26, 26, -26, -26);
  p.setPen(QPen(QColor(0x2a, 0x35, 0x44), 8, Qt::SolidLine, Qt::RoundCap));
  // Arc angles are in sixteenths of a degree; a negative span runs clockwise, so this track covers
  // the scale and the next arc covers it up to the value.
  p.drawArc(arcRect, int(kStartAngle * 16), int(-kSweepAngle * 16));
  p.setPen(QPen(isEnabled() ? kAccent : kMuted, 8, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(arcRect, int(kStartAngle * 16), int(-kSweepAngle * fraction * 16));

  const QRectF knob = face.adjusted(40, 40, -40, -40);
  QRadialGradient body(knob.center() - QPointF(knob.width() / 6, knob.height() / 6), knob.width() / 1.4);
  body.setColorAt(0, QColor(0x4a, 0x55, 0x64));
  body.setColorAt(1, QColor(0x20, 0x28, 0x33));
  p.setPen(QPen(QColor(0x0e, 0x13, 0x19), 2));
  p.setBrush(body);
  p.drawEllipse(knob);
  const qreal angle = qDegreesToRadians(kStartAngle - kSweepAngle * fraction);
  const QPointF dir(std::cos(angle), -std::sin(angle));
  p.setPen(QPen(QColor(0xff, 0xb0, 0x00), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(knob.center() + dir * knob.width() * 0.18, knob.center() + dir * knob.width() * 0.42);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  p.drawText(QRectF(face.left(), face.bottom() - 22, face.width(), 20), Qt::AlignCenter, positionText());
}

}  // namespace veldar::ui
