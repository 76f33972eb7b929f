/*
 * Builds and paints the front panel's instrument widgets. A readout stacks its caption over a
 * seven-segment number and its unit, formats each value through FormatReadout with its digit and
 * decimal counts, and announces value changes to assistive tools. A toggle switch paints a track
 * with a sliding knob and shows the caption of its position. A lamp paints a rounded rectangle
 * that is lit in its colour when active. Readouts and lamps install the accessibility factory in
 * their constructors, before they are shown.
 */
#include "app/ui/instrument_widgets.h"

#include "app/core/readout_format.h"
#include "app/ui/instrument_accessibility.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>


namespace veldar::ui {

namespace {
const QColor kPanel(0x1b, 0x24, 0x30);
const QColor kAccent(0x31, 0xd0, 0xaa);
const QColor kMuted(0x5a, 0x66, 0x75);
}  // namespace

SevenSegmentReadout::SevenSegmentReadout(const QString& objectName, const QString& unit, int digits, int decimals,
                                         QWidget* parent)
    : QFrame(parent), caption_(new QLabel(this)), unit_(new QLabel(unit, this)), lcd_(new QLCDNumber(digits, this)),
      digits_(digits), decimals_(decimals) {
  InstallInstrumentAccessibility();
  setObjectName(objectName);
  // These dynamic properties are markers a style sheet can match; nothing in this class reads
  // them.
  setProperty("readout", true);
  lcd_->setSegmentStyle(QLCDNumber::Flat);
  // The point sits between two digits, as on the load's own display: all positions hold digits.
  lcd_->setSmallDecimalPoint(true);
  lcd_->setFrameStyle(QFrame::NoFrame);
  lcd_->setMinimumHeight(44);
  caption_->setProperty("readoutCaption", true);
  unit_->setProperty("readoutUnit", true);
  auto* row = new QHBoxLayout;
  // The digits take all spare width (stretch 1), while the unit keeps its natural width, aligned
  // with the bottom of the digits.
  row->addWidget(lcd_, 1);
  row->addWidget(unit_, 0, Qt::AlignBottom);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 6, 10, 6);
  column->setSpacing(2);
  column->addWidget(caption_);
  column->addLayout(row, 1);
  // Starts at 0, already formatted with the given digits and decimals.
  setValue(0);
}

void SevenSegmentReadout::setCaption(const QString& caption) { caption_->setText(caption); }
QString SevenSegmentReadout::caption() const { return caption_->text(); }
void SevenSegmentReadout::setUnit(const QString& unit) { unit_->setText(unit); }
QString SevenSegmentReadout::unit() const { return unit_->text(); }

void SevenSegmentReadout::setDecimals(int decimals) {
  decimals_ = decimals;
  // Reformats the value already held, so the display follows the new decimals at once.
  setValue(value_);
}

void SevenSegmentReadout::setValue(double value) {
  value_ = value;
  lcd_->display(displayedText());
  // The event is built only when an assistive client is listening.
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(this, value);
    QAccessible::updateAccessibility(&changed);
  }
}

QString SevenSegmentReadout::displayedText() const { return FormatReadout(value_, digits_, decimals_); }

ToggleSwitch::ToggleSwitch(const QString& objectName, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(objectName);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Only a toggle updates the text; setCaptions writes it for the current state itself, because
  // setting captions fires no toggle.
  connect(this, &QAbstractButton::toggled, this, [this](bool on) { setText(on ? on_ : off_); });
}

void ToggleSwitch::setCaptions(const QString& on, const QString& off) {
  on_ = on;
  off_ = off;
  setText(isChecked() ? on_ : off_);
  updateGeometry();
}

QSize ToggleSwitch::sizeHint() const {
  const QFontMetrics metrics(font());
  const int textWidth = std::max(metrics.horizontalAdvance(on_), metrics.horizontalAdvance(off_));
  // The width holds the 52-pixel track with its margin (56), a 10-pixel gap and the longer
  // caption, so it does not change on a toggle. For example, captions 60 and 70 pixels wide give
  // 56 + 10 + 70 = 136. The height is at least 28.
  return {56 + 10 + textWidth, std::max(28, metrics.height() + 8)};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(1, (height() - 24) / 2.0, 52, 24);
  p.setPen(Qt::NoPen);
  // Disabled takes precedence over checked, so a disabled switch shows the muted track in either
  // position.
  p.setBrush(!isEnabled() ? kMuted.darker(140) : isChecked() ? kAccent : QColor(0x3a, 0x45, 0x54));
  p.drawRoundedRect(track, 12, 12);
  // track.right() is 1 + 52 = 53, so the 20-pixel knob starts at 31 when checked (2 pixels from
  // the right end) and at 3 when unchecked.
  const qreal x = isChecked() ? track.right() - 22 : track.left() + 2;
  p.setBrush(isEnabled() ? QColor(0xf0, 0xf3, 0xf6) : QColor(0x9a, 0xa3, 0xad));
  p.drawEllipse(QRectF(x, track.top() + 2, 20, 20));
  p.setPen(palette().color(isEnabled() ? QPalette::WindowText : QPalette::PlaceholderText));
  // The caption fills the width to the right of the track, after the 10-pixel gap.
  p.drawText(QRectF(track.right() + 10, 0, width() - track.right() - 10, height()), Qt::AlignVCenter | Qt::AlignLeft,
             text());
}

LedRectangle::LedRectangle(const QString& objectName, const QString& caption, const QString& hint, QColor litColor,
                           QWidget* parent)
    : QWidget(parent), caption_(caption), lit_(litColor) {
  InstallInstrumentAccessibility();
  setObjectName(objectName);
  setToolTip(hint);
}

void LedRectangle::setActive(bool active) {
  // Setting the same state again returns early, with no repaint and no accessibility event.
  if (active_ == active) return;
  active_ = active;
  update();
  if (QAccessible::isActive()) {
    QAccessible::State checked;
    // Only the checked flag is marked as changed; tools read the new value back through the lamp's
    // interface state.
    checked.checked = true;
    QAccessibleStateChangeEvent changed(this, checked);
    QAccessible::updateAccessibility(&changed);
  }
}

// The width fits the caption plus 14 pixels of padding, with a minimum of 44; the height is fixed
// at 24.
QSize LedRectangle::sizeHint() const { return {std::max(44, QFontMetrics(font()).horizontalAdvance(caption_) + 14), 24}; }

void LedRectangle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by a pixel so the 1-pixel border lies wholly inside the widget.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(active_ ? lit_.lighter(130) : QColor(0x33, 0x3d, 0x4a), 1));
  p.setBrush(active_ ? lit_ : kPanel.darker(115));
  p.drawRoundedRect(r, 4, 4);
  // Dark text on the lit colour, or a lightened muted grey on the unlit panel.
  p.setPen(active_ ? QColor(0x10, 0x14, 0x18) : kMuted.lighter(130));
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.drawText(r, Qt::AlignCenter, caption_);
}

}  // namespace veldar::ui
