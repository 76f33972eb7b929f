#include "app/battery/load_cut_off.h"

namespace veldar {

namespace {

struct Protection {
  Lamp lamp;
  const char* text;
  bool endsWithInputOn;  // stops the discharge even while the load keeps its input on
};
constexpr Protection kProtections[] = {
    {Lamp::RV, "reverse voltage", true},  {Lamp::OV, "over voltage", true},  {Lamp::OT, "over temperature", true},
    {Lamp::OC, "over current", false},    {Lamp::OP, "over power", false},
};

// The battery cut-off switches at its minimum under load; readings lag it by a poll or two.
constexpr double kCutOffVoltageMargin = 0.02;
constexpr qint64 kTimerMarginMs = 2000;
// Readings further apart than this leave what happened between them unseen.
constexpr qint64 kWatchedGapMs = 2000;

}  // namespace

std::optional<QString> LoadCutOffReason(const LoadReadings& readings, double voltsBefore, qint64 unwatchedMs,
                                        qint64 inputOnMs, const ArmedProtection& armed) {
  const bool inputOff = !readings.lamps.inputOn;
  for (const Protection& p : kProtections)
    if (readings.lamps.isLit(p.lamp) && (inputOff || p.endsWithInputOn))
      return QStringLiteral("protection: %1").arg(QString::fromLatin1(p.text));
  if (!inputOff) return std::nullopt;
  if (armed.minimumVolts && voltsBefore <= *armed.minimumVolts * (1.0 + kCutOffVoltageMargin))
    return QStringLiteral("battery minimum reached");
  if (armed.timerSeconds && inputOnMs + kTimerMarginMs >= *armed.timerSeconds * 1000LL)
    return QStringLiteral("load-on timer expired");
  if (unwatchedMs > kWatchedGapMs && (armed.minimumVolts || armed.timerSeconds))
    return QStringLiteral("cut off while the load could not be reached (its battery minimum or load-on timer)");
  return QStringLiteral("input switched off at the load");
}

}  // namespace veldar
