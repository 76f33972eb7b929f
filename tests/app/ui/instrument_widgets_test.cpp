// The front panel's instruments as real widgets on the offscreen platform: the setpoint knob under
// wheel and mouse.
#include "app/ui/setpoint_knob.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <vector>

using namespace veldar::ui;

namespace {

// A knob of 0..100 with two decimals: arrow 0.1, page 10, wheel 1.
void setUpKnob(SetpointKnob& knob, double position) {
  knob.resize(200, 200);
  knob.setDecimals(2);
  knob.setValueRange(0, 100);
  knob.setSteps(0.1, 10, 1);
  knob.setPosition(position);
}

void sendWheel(QWidget* widget, int angleDelta) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(widget, &event);
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF pos) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// The point at `degrees` (counter-clockwise from three o'clock) on a circle round the knob's centre.
QPointF onCircle(const QWidget& widget, double degrees) {
  const double radians = qDegreesToRadians(degrees);
  return QPointF(widget.width() / 2.0 + 80 * std::cos(radians), widget.height() / 2.0 - 80 * std::sin(radians));
}

// Presses at `from` degrees, drags round through `to` in 5-degree moves and releases there.
void dragRound(QWidget& widget, double from, std::initializer_list<double> through) {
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

}  // namespace

class InstrumentWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void knobWheelAddsUpTouchPadDeltas_data() {
    QTest::addColumn<std::vector<int>>("deltas");  // angle deltas in eighths of a degree; a notch is 120
    QTest::addColumn<double>("position");          // from 50
    QTest::addColumn<int>("finished");             // changes reported as done
    QTest::newRow("one mouse notch") << std::vector<int>{120} << 51.0 << 1;
    QTest::newRow("touch-pad thirds make a notch") << std::vector<int>{40, 40, 40} << 51.0 << 1;
    QTest::newRow("touch-pad deltas short of a notch") << std::vector<int>{50, 50} << 50.0 << 0;
    QTest::newRow("remainder carries to the next notch") << std::vector<int>{90, 90, 60} << 52.0 << 2;
    QTest::newRow("two notches down at once") << std::vector<int>{-240} << 48.0 << 1;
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
    sendMouse(&knob, QEvent::MouseButtonPress, lowerLeft);
    sendMouse(&knob, QEvent::MouseMove, lowerLeft + QPointF(1, 1));
    sendMouse(&knob, QEvent::MouseButtonRelease, lowerLeft + QPointF(1, 1));
    QCOMPARE(knob.position(), 50.0);
    QVERIFY(turning.isEmpty());
    QVERIFY(done.isEmpty());
    QCOMPARE(pressed.size(), 2);  // the press itself is still reported (the panel-control message)

    // A quarter turn clockwise from anywhere adds a third of the 270-degree scale.
    dragRound(knob, 135, {45});
    QVERIFY2(std::abs(knob.position() - 83.33) < 0.02, qPrintable(QString::number(knob.position())));
    QCOMPARE(done.size(), 1);
    QVERIFY(!turning.isEmpty());

    // Turning on past the end stop is not stored up: turning back moves at once.
    dragRound(knob, 90, {-90, 0});
    QVERIFY2(std::abs(knob.position() - 66.67) < 0.02, qPrintable(QString::number(knob.position())));
    QCOMPARE(done.size(), 2);
  }
};

QTEST_MAIN(InstrumentWidgetsTest)
#include "instrument_widgets_test.moc"
