// The instrument widgets of the front panel: seven-segment readouts, toggle switches with two
// captions and rectangular indicator lamps. Readouts and lamps tell assistive tools what they show
// (instrument_accessibility.h); a switch does as any checkable button, by its caption and state.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QString>

class QLabel;
class QLCDNumber;

namespace veldar::ui {

// A captioned seven-segment readout with its unit.
class SevenSegmentReadout : public QFrame {
  Q_OBJECT
 public:
  SevenSegmentReadout(const QString& objectName, const QString& unit, int digits, int decimals, QWidget* parent);
  void setCaption(const QString& caption);
  QString caption() const;
  void setUnit(const QString& unit);
  QString unit() const;
  void setDecimals(int decimals);
  void setValue(double value);
  double value() const { return value_; }
  // The whole number, or the overload mark when it does not fit the digits.
  QString displayedText() const;

 private:
  QLabel* caption_;
  QLabel* unit_;
  QLCDNumber* lcd_;
  int digits_;
  int decimals_;
  double value_ = 0;
};

// A toggle switch showing the caption of its current position ("Input on" / "Input off").
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  ToggleSwitch(const QString& objectName, QWidget* parent);
  void setCaptions(const QString& on, const QString& off);
  QString onCaption() const { return on_; }
  QString offCaption() const { return off_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString on_;
  QString off_;
};

// A rectangular lamp with a short caption; lit in its colour when active.
class LedRectangle : public QWidget {
  Q_OBJECT
 public:
  LedRectangle(const QString& objectName, const QString& caption, const QString& hint, QColor litColor, QWidget* parent);
  void setActive(bool active);
  bool isActive() const { return active_; }
  QString caption() const { return caption_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QColor lit_;
  bool active_ = false;
};

}  // namespace veldar::ui
