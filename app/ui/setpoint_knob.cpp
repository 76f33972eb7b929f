#include "app/ui/setpoint_knob.h"

#include <QKeyEvent>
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
}  // namespace

SetpointKnob::SetpointKnob(QWidget* parent) : QDial(parent) {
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

double SetpointKnob::resolution() const { return std::pow(10.0, -decimals_); }

int SetpointKnob::ticksFor(double amount) const {
  return std::max(1, static_cast<int>(std::lround(amount / resolution())));
}

double SetpointKnob::position() const { return minimum_ + value() * resolution(); }

void SetpointKnob::setPosition(double value) {
  silent_ = true;
  setValue(static_cast<int>(std::lround((std::clamp(value, minimum_, maximum_) - minimum_) / resolution())));
  silent_ = false;
  update();
}

void SetpointKnob::applyRange(double keep) {
  silent_ = true;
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
  const double keep = position();
  decimals_ = std::clamp(decimals, 0, 6);
  applyRange(keep);
}

void SetpointKnob::setValueRange(double minimum, double maximum) {
  const double keep = position();
  minimum_ = minimum;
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
  const int notches = event->angleDelta().y() / kWheelNotch;
  event->accept();
  if (notches == 0) return;
  const int before = value();
  setValue(value() + notches * ticksFor(wheelStep_));
  if (value() != before) emit PositionChangeFinished(position());
}

void SetpointKnob::mousePressEvent(QMouseEvent* event) {
  valueAtPress_ = value();
  emit MouseDown();
  QDial::mousePressEvent(event);
}

void SetpointKnob::mouseReleaseEvent(QMouseEvent* event) {
  QDial::mouseReleaseEvent(event);
  if (value() != valueAtPress_) emit PositionChangeFinished(position());
}

void SetpointKnob::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height()) - 12;
  const QRectF face((width() - side) / 2, (height() - side) / 2, side, side);
  const qreal span = maximum() > minimum() ? maximum() - minimum() : 1;
  const qreal fraction = (value() - minimum()) / span;
  constexpr qreal kStart = 225, kSweep = 270;  // degrees, clockwise from lower left
  const QPointF c = face.center();
  const qreal r = side / 2;

  // Six major ticks labelled with one decimal.
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
  p.setFont(small);
  for (int i = 0; i < kMajorTicks; ++i) {
    const qreal angle = qDegreesToRadians(kStart - kSweep * i / (kMajorTicks - 1.0));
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
  p.drawArc(arcRect, int(kStart * 16), int(-kSweep * 16));
  p.setPen(QPen(isEnabled() ? kAccent : kMuted, 8, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(arcRect, int(kStart * 16), int(-kSweep * fraction * 16));

  const QRectF knob = face.adjusted(40, 40, -40, -40);
  QRadialGradient body(knob.center() - QPointF(knob.width() / 6, knob.height() / 6), knob.width() / 1.4);
  body.setColorAt(0, QColor(0x4a, 0x55, 0x64));
  body.setColorAt(1, QColor(0x20, 0x28, 0x33));
  p.setPen(QPen(QColor(0x0e, 0x13, 0x19), 2));
  p.setBrush(body);
  p.drawEllipse(knob);
  const qreal angle = qDegreesToRadians(kStart - kSweep * fraction);
  const QPointF dir(std::cos(angle), -std::sin(angle));
  p.setPen(QPen(QColor(0xff, 0xb0, 0x00), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(knob.center() + dir * knob.width() * 0.18, knob.center() + dir * knob.width() * 0.42);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  p.drawText(QRectF(face.left(), face.bottom() - 22, face.width(), 20), Qt::AlignCenter,
             QString::number(position(), 'f', decimals_) + QLatin1Char(' ') + unit_);
}

}  // namespace veldar::ui
