#include "app/ui/instrument_accessibility.h"

#include "app/ui/instrument_widgets.h"
#include "app/ui/plot_style.h"
#include "app/ui/setpoint_knob.h"

#include <qcustomplot.h>

#include <QAccessibleWidget>

namespace veldar::ui {

namespace {

// A readout is one leaf: its caption is the name and its shown text with the unit the value; the
// labels and the digit display inside it are not listed apart.
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ReadoutAccessible(SevenSegmentReadout* readout) : QAccessibleWidget(readout, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && readout()->accessibleName().isEmpty()) return readout()->caption();
    if (t == QAccessible::Value) return readout()->displayedText() + QLatin1Char(' ') + readout()->unit();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                               : QAccessibleWidget::interface_cast(type);
  }

  QVariant currentValue() const override { return readout()->value(); }
  void setCurrentValue(const QVariant&) override {}  // a reading, not a setting
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return {}; }

 private:
  SevenSegmentReadout* readout() const { return static_cast<SevenSegmentReadout*>(widget()); }
};

// A lamp: its caption, its hint as the description, and "on" or "off" as its value and checked state.
class LampAccessible : public QAccessibleWidget {
 public:
  explicit LampAccessible(LedRectangle* lamp) : QAccessibleWidget(lamp, QAccessible::Indicator) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && lamp()->accessibleName().isEmpty()) return lamp()->caption();
    if (t == QAccessible::Value) return lamp()->isActive() ? QStringLiteral("on") : QStringLiteral("off");
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = lamp()->isActive();
    s.readOnly = true;
    return s;
  }

 private:
  LedRectangle* lamp() const { return static_cast<LedRectangle*>(widget()); }
};

// The knob: its setpoint with decimals and unit, its range, and setting it as a finished turn.
class KnobAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit KnobAccessible(SetpointKnob* knob) : QAccessibleWidget(knob, QAccessible::Dial) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return knob()->positionText();
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                               : QAccessibleWidget::interface_cast(type);
  }

  QVariant currentValue() const override { return knob()->position(); }
  void setCurrentValue(const QVariant& value) override { knob()->turnTo(value.toDouble()); }
  QVariant maximumValue() const override { return knob()->maximumValue(); }
  QVariant minimumValue() const override { return knob()->minimumValue(); }
  QVariant minimumStepSize() const override { return knob()->resolution(); }

 private:
  SetpointKnob* knob() const { return static_cast<SetpointKnob*>(widget()); }
};

// A trend plot: a chart named by its title row; its description, the channels' latest values, is
// kept up to date by the plot's TrendPlot.
class PlotAccessible : public QAccessibleWidget {
 public:
  explicit PlotAccessible(QCustomPlot* plot) : QAccessibleWidget(plot, QAccessible::Chart) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      if (QCPTextElement* title = PlotTitle(static_cast<QCustomPlot*>(widget()))) return title->text();
    }
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* instrumentInterface(const QString& key, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  const QByteArray name = key.toLatin1();
  if (name == SevenSegmentReadout::staticMetaObject.className())
    return new ReadoutAccessible(static_cast<SevenSegmentReadout*>(object));
  if (name == LedRectangle::staticMetaObject.className()) return new LampAccessible(static_cast<LedRectangle*>(object));
  if (name == SetpointKnob::staticMetaObject.className()) return new KnobAccessible(static_cast<SetpointKnob*>(object));
  if (name == QCustomPlot::staticMetaObject.className()) return new PlotAccessible(static_cast<QCustomPlot*>(object));
  return nullptr;
}

}  // namespace

void InstallInstrumentAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(instrumentInterface);
    return true;
  }();
  (void)installed;
}

}  // namespace veldar::ui
