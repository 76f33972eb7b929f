#include "tools/loadctl/safe_exit.h"

#include "app/core/load_batches.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace loadctl {
namespace {

// Nothing moved for this long (a request or its answer was lost, or the port is being reopened):
// the safe state goes out again from its first step.
constexpr int kResendMs = 500;

bool unconfirmed = false;

// What one sending of the safe state learnt from the load.
enum class Verdict { None, Safe, StillOn, Refused };

// The load's acceptances of the two settings, kept alive by the batch's steps that report them.
struct Acceptance {
  bool shortOpened = false;
  bool inputOff = false;
};

void Report(Verdict verdict) {
  const char* why = verdict == Verdict::Refused   ? "the load refused to switch its input off or open its short"
                    : verdict == Verdict::StillOn ? "the load still reports its input on or shorted"
                                                  : "the load did not answer";
  std::fprintf(stderr, "loadctl: %s within %d s: it may still be under load\n", why, SafeExit::kConfirmMs / 1000);
}

}  // namespace

SafeExit::SafeExit(PollHost& host, bool leaveOn) : host_(host), leaveOn_(leaveOn) {}

SafeExit::~SafeExit() {
  if (!finished_ && host_.loadAnswered() && !LeaveLoadSafe()) unconfirmed = true;
}

int SafeExit::Finish(int status) {
  finished_ = true;
  if (leaveOn_ || !host_.loadAnswered() || LeaveLoadSafe()) return status;
  unconfirmed = true;
  return 1;
}

bool SafeExit::LoadUnconfirmed() { return unconfirmed; }

bool SafeExit::LeaveLoadSafe() {
  veldar::HeadlessPoll& poll = host_.poll();
  veldar::PollEngine& engine = host_.engine();
  // The procedure's controllers are gone or done: nothing may call into them any more.
  poll.readingsShown = nullptr;
  poll.cycleEnded = nullptr;
  poll.linkChanged = nullptr;
  poll.setGoNgPanelShowing(false);  // the readings step repeats: each answer is a fresh read-back
  engine.setSequenceRunning(false);

  QElapsedTimer elapsed;
  elapsed.start();
  Verdict last = Verdict::None;
  while (last != Verdict::Safe && elapsed.elapsed() < kConfirmMs) {
    const auto accepted = std::make_shared<Acceptance>();
    veldar::PollBatch batch = veldar::SafeStateReadBackBatch(
        engine.modeIndex(), [accepted] { accepted->shortOpened = true; }, [accepted] { accepted->inputOff = true; });
    // The readings answer to the last step, once the load accepted both settings and answered the
    // run mode read-back (the engine's short switch), is the verdict.
    const auto readingsStep = static_cast<std::int16_t>(batch.size() - 1);
    Verdict verdict = Verdict::None;
    poll.readingsShown = [&](const veldar::LoadReadings& readings) {
      if (!accepted->shortOpened || !accepted->inputOff || engine.stepIndex() != readingsStep) return;
      verdict = readings.lamps.inputOn || engine.panel().shorted() ? Verdict::StillOn : Verdict::Safe;
    };
    const int refusals = poll.refusals();
    engine.Install(std::move(batch));
    engine.SendFirstStepNow();
    QElapsedTimer quiet;
    quiet.start();
    std::int16_t step = engine.stepIndex();
    host_.Await(
        [&] {
          if (poll.refusals() != refusals) verdict = Verdict::Refused;
          if (engine.stepIndex() != step) {
            step = engine.stepIndex();
            quiet.restart();
          }
          return verdict != Verdict::None || quiet.elapsed() >= kResendMs;
        },
        static_cast<int>(kConfirmMs - elapsed.elapsed()));
    poll.readingsShown = nullptr;
    if (verdict != Verdict::None) last = verdict;
  }
  if (last != Verdict::Safe) Report(last);
  return last == Verdict::Safe;
}

}  // namespace loadctl
