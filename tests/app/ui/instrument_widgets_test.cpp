// The front panel's instruments as real widgets on the offscreen platform: the setpoint knob under
// wheel and mouse, and what the readouts, lamps, switches, knob and plots tell assistive tools.
#include "app/ui/instrument_widgets.h"
#include "app/ui/plot_style.h"
#include "app/ui/setpoint_knob.h"
#include "app/ui/trend_plot.h"

#include <qcustomplot.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <vector>

using namespace veldar::ui;

namespace {

constexpr int kWait = 10000;

// A knob of 0..100 with two decimals: arrow 0.1, page 10, wheel 1.
void setUpKnob(SetpointKnob& knob, double position) {
  // 200 by 200 so that every point onCircle returns, 80 pixels from the centre, falls inside the
  // knob.
  knob.resize(200, 200);
  knob.setDecimals(2);
  knob.setValueRange(0, 100);
  // With a wheel step of 1, one full notch from 50 lands on 51, the figure the wheel data rows
  // expect.
  knob.setSteps(0.1, 10, 1);
  knob.setPosition(position);
}

void sendWheel(QWidget* widget, int angleDelta) {
  // Aims at the centre and puts the whole delta on the vertical axis; sendEvent delivers it at
  // once, so the knob's position can be read right after the call.
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(widget, &event);
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF pos) {
  // The buttons argument holds the left button during press and move and none after release, as a
  // real pointer reports it.
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// The point at `degrees` (counter-clockwise from three o'clock) on a circle round the knob's centre.
QPointF onCircle(const QWidget& widget, double degrees) {
  const double radians = qDegreesToRadians(degrees);
  // Screen y grows downward, so the sine term is subtracted to turn counter-clockwise: 90 degrees
  // on the 200-pixel knob gives (100, 20), straight above the centre.
  return QPointF(widget.width() / 2.0 + 80 * std::cos(radians), widget.height() / 2.0 - 80 * std::sin(radians));
}

// Presses at `from` degrees, drags round through `to` in 5-degree moves and releases there.
void dragRound(QWidget& widget, double from, std::initializer_list<double> through) {
  // Each target in through must lie a whole number of 5-degree steps from the point before it,
  // since the inner loop only stops when at meets it exactly; dragging from 135 to 45 sends 18
  // moves.
  sendMouse(&widget, QEvent::MouseButtonPress, onCircle(widget, from));
  double at = from;
  for (double to : through) {
    const double step = to > at ? 5 : -5;
    while (std::abs(to - at) > 1e-9) {
      at += step;
      sendMouse(&widget, QEvent::MouseMove, onCircle(widget, at));
    }
  }
  sendMouse(&widget, QEvent::MouseButtonRelease, onCircle(widget, at));
}

QAccessibleInterface* accessible(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  // qFatal ends the run with the object's name instead of handing a null interface to a test that
  // would dereference it.
  if (!iface) qFatal("no accessible interface for %s", qPrintable(object->objectName()));
  return iface;
}

}  // namespace

class InstrumentWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void knobWheelAddsUpTouchPadDeltas_data() {
    QTest::addColumn<std::vector<int>>("deltas");  // angle deltas in eighths of a degree; a notch is 120
    QTest::addColumn<double>("position");          // from 50
    QTest::addColumn<int>("finished");             // changes reported as done
    QTest::newRow("one mouse notch") << std::vector<int>{120} << 51.0 << 1;
    // Three deltas of 40 add to 120, one notch, so the knob moves by one wheel step and reports
    // one finished change.
    QTest::newRow("touch-pad thirds make a notch") << std::vector<int>{40, 40, 40} << 51.0 << 1;
    QTest::newRow("touch-pad deltas short of a notch") << std::vector<int>{50, 50} << 50.0 << 0;
    // 90 and 90 make 180: one notch with 60 left over, which the last 60 brings to a second notch,
    // giving 52 and two finished changes.
    QTest::newRow("remainder carries to the next notch") << std::vector<int>{90, 90, 60} << 52.0 << 2;
    QTest::newRow("two notches down at once") << std::vector<int>{-240} << 48.0 << 1;
    // Neither direction ever gathers a full 120, so the knob stays at 50 and reports no finished
    // change.
    QTest::newRow("turning back starts afresh") << std::vector<int>{100, -100, 100} << 50.0 << 0;
  }
  void knobWheelAddsUpTouchPadDeltas() {
    QFETCH(std::vector<int>, deltas);
    QFETCH(double, position);
    QFETCH(int, finished);
    SetpointKnob knob(nullptr);
    setUpKnob(knob, 50);
    QSignalSpy done(&knob, &SetpointKnob::PositionChangeFinished);
    for (int delta : deltas) sendWheel(&knob, delta);
    QCOMPARE(knob.position(), position);
    QCOMPARE(done.size(), finished);
  }

  void knobClickSendsNothingAndDragTurnsByTheAngle() {
    SetpointKnob knob(nullptr);
    setUpKnob(knob, 50);  // the pointer stands at twelve o'clock
    QSignalSpy turning(&knob, &SetpointKnob::PositionChange);
    QSignalSpy done(&knob, &SetpointKnob::PositionChangeFinished);
    QSignalSpy pressed(&knob, &SetpointKnob::MouseDown);

    // A click far from the pointer, and one that shakes by less than a drag, change nothing.
    const QPointF lowerLeft = onCircle(knob, 225);
    sendMouse(&knob, QEvent::MouseButtonPress, lowerLeft);
    sendMouse(&knob, QEvent::MouseButtonRelease, lowerLeft);
    // The second click moves by one pixel each way, too little to count as a drag.
    sendMouse(&knob, QEvent::MouseButtonPress, lowerLeft);
    sendMouse(&knob, QEvent::MouseMove, lowerLeft + QPointF(1, 1));
    sendMouse(&knob, QEvent::MouseButtonRelease, lowerLeft + QPointF(1, 1));
    QCOMPARE(knob.position(), 50.0);
    QVERIFY(turning.isEmpty());
    QVERIFY(done.isEmpty());
    QCOMPARE(pressed.size(), 2);  // the press itself is still reported (the panel-control message)

    // A quarter turn clockwise from anywhere adds a third of the 270-degree scale.
    dragRound(knob, 135, {45});
    // 90 degrees of the 270-degree sweep is a third of the 0..100 range: 50 + 33.33 = 83.33,
    // checked to within 0.02 rather than exactly.
    QVERIFY2(std::abs(knob.position() - 83.33) < 0.02, qPrintable(QString::number(knob.position())));
    QCOMPARE(done.size(), 1);
    QVERIFY(!turning.isEmpty());

    // Turning on past the end stop is not stored up: turning back moves at once.
    dragRound(knob, 90, {-90, 0});
    // From 83.33 the clockwise half turn reaches 100 after 45 degrees and the rest is dropped; the
    // 90 degrees back then subtract 33.33, giving 66.67.
    QVERIFY2(std::abs(knob.position() - 66.67) < 0.02, qPrintable(QString::number(knob.position())));
    QCOMPARE(done.size(), 2);
  }

  void readoutTellsItsCaptionAndTheWholeShownValue() {
    SevenSegmentReadout readout(QStringLiteral("iSevenSegmentResistance"), QStringLiteral("Oh"), 8, 3, nullptr);
    readout.setCaption(QStringLiteral("Resistance"));
    readout.setValue(240000);
    // The shown text carries two decimals, and the accessible value is that same text followed by
    // the unit.
    QCOMPARE(readout.displayedText(), QStringLiteral("240000.00"));
    QAccessibleInterface* iface = accessible(&readout);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Resistance"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("240000.00 Oh"));
    QCOMPARE(iface->valueInterface()->currentValue().toDouble(), 240000.0);
    QCOMPARE(iface->childCount(), 0);  // one reading, not three labels
    // At 3e9 the readout shows OL, and the accessible value reports that text with the unit rather
    // than the number.
    readout.setValue(3e9);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("OL Oh"));
  }

  void lampTellsItsNameHintAndState() {
    LedRectangle lamp(QStringLiteral("iLedRectangleOC"), QStringLiteral("OC"), QStringLiteral("Over current"),
                      Qt::red, nullptr);
    QAccessibleInterface* iface = accessible(&lamp);
    // The lamp is an Indicator whose short caption is its name and whose long text is its
    // description; its state is both the Value text and the checked flag.
    QCOMPARE(iface->role(), QAccessible::Indicator);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("OC"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Over current"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("off"));
    QVERIFY(!iface->state().checked);
    lamp.setActive(true);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("on"));
    QVERIFY(iface->state().checked);
  }

  void switchTellsTheCaptionItShowsAndItsPosition() {
    ToggleSwitch toggle(QStringLiteral("iSwitchToggleRun"), nullptr);
    toggle.setCaptions(QStringLiteral("Input on"), QStringLiteral("Input off"));
    QAccessibleInterface* iface = accessible(&toggle);
    // The name is whichever caption the switch currently shows: the off caption before
    // setChecked(true), the on caption after.
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Input off"));
    QVERIFY(iface->state().checkable && !iface->state().checked);
    toggle.setChecked(true);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Input on"));
    QVERIFY(iface->state().checked);
  }

  void knobTellsItsSetpointAndTakesOneAsATurn() {
    SetpointKnob knob(nullptr);
    setUpKnob(knob, 12.5);
    knob.setUnit(QStringLiteral("V"));
    knob.setAccessibleName(QStringLiteral("Setup Value"));
    QAccessibleInterface* iface = accessible(&knob);
    QCOMPARE(iface->role(), QAccessible::Dial);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Setup Value"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("12.50 V"));
    QAccessibleValueInterface* value = iface->valueInterface();
    QCOMPARE(value->currentValue().toDouble(), 12.5);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), 100.0);
    QSignalSpy done(&knob, &SetpointKnob::PositionChangeFinished);
    // A value set through the accessibility interface counts as one complete turn: one
    // PositionChangeFinished carrying 20, and the value text follows with the unit.
    value->setCurrentValue(20.0);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toDouble(), 20.0);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("20.00 V"));
  }

  void plotIsAChartNamedByItsTitleWithTheLatestValues() {
    QCustomPlot plot;
    StyleTrendPlot(&plot);
    PlotTitle(&plot)->setText(QStringLiteral("Voltage(V)"));
    AddChannel(&plot, QStringLiteral("Voltage"), kVoltageColour);
    AddChannel(&plot, QStringLiteral("Power"), kPowerColour);
    TrendPlot trend(&plot, 10);
    QAccessibleInterface* iface = accessible(&plot);
    QCOMPARE(iface->role(), QAccessible::Chart);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Voltage(V)"));
    trend.append(0, 1, 24.5);
    trend.append(1, 1, 120);
    // The description is retried until kWait because it need not be updated by the time append
    // returns; it lists each channel's latest value by its name.
    QTRY_COMPARE_WITH_TIMEOUT(iface->text(QAccessible::Description), QStringLiteral("Voltage 24.5, Power 120"), kWait);
  }
};

// Builds the application object the widgets need and runs each private slot as a test, with the
// _data slot feeding its rows.
QTEST_MAIN(InstrumentWidgetsTest)
#include "instrument_widgets_test.moc"
