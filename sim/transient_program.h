// Two-level transient operation of one mode: continuous alternates level A for width A and level B
// for width B; pulse rests at level A and goes to level B for width B on each trigger; toggle
// switches between the levels on each trigger.
#pragma once

namespace loadsim {

enum class TransientKind { Continuous = 0, Pulse = 1, Toggle = 2 };

struct TransientSettings {
  double levelA = 0;
  double widthA = 0;  // seconds
  double levelB = 0;
  double widthB = 0;
  TransientKind kind = TransientKind::Continuous;
};

class TransientProgram {
 public:
  // Starts the program at `now` with level A.
  void Start(const TransientSettings& settings, double now);
  void Trigger(double now);
  double Level(double now) const;
  // Pulse and toggle wait for a trigger except while a pulse is running.
  bool WaitingForTrigger(double now) const;

 private:
  TransientSettings settings_;
  double startTime_ = 0;
  double pulseStart_ = -1;  // time of the last pulse trigger, < 0 when none
  bool atLevelB_ = false;   // toggle position
};

}  // namespace loadsim
