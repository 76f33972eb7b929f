/*
 * Computes the level of a two-level transient at a given time from the settings and from the
 * trigger history kept by Start and Trigger.
 */
#include "sim/transient_program.h"

#include <cmath>

namespace loadsim {

void TransientProgram::Start(const TransientSettings& settings, double now) {
  settings_ = settings;
  startTime_ = now;
  pulseStart_ = -1;
  atLevelB_ = false;
}

void TransientProgram::Trigger(double now) {
  if (settings_.kind == TransientKind::Pulse) pulseStart_ = now;
  if (settings_.kind == TransientKind::Toggle) atLevelB_ = !atLevelB_;
}

double TransientProgram::Level(double now) const {
  switch (settings_.kind) {
    case TransientKind::Continuous: {
      const double period = settings_.widthA + settings_.widthB;
      if (period <= 0) return settings_.levelA;
      // With widthA 0.2 s and widthB 0.3 s, at 1.15 s after Start the phase is 0.15 s, which gives
      // level A; a zero period stays at level A.
      const double phase = std::fmod(now - startTime_, period);
      return phase < settings_.widthA ? settings_.levelA : settings_.levelB;
    }
    case TransientKind::Pulse:
      return pulseStart_ >= 0 && now - pulseStart_ < settings_.widthB ? settings_.levelB : settings_.levelA;
    case TransientKind::Toggle:
      return atLevelB_ ? settings_.levelB : settings_.levelA;
  }
  return settings_.levelA;
}

bool TransientProgram::WaitingForTrigger(double now) const {
  if (settings_.kind == TransientKind::Continuous) return false;
  // Toggle always reports waiting; pulse reports waiting only between pulses.
  return !(settings_.kind == TransientKind::Pulse && pulseStart_ >= 0 && now - pulseStart_ < settings_.widthB);
}

}  // namespace loadsim
