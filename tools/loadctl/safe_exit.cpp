#include "tools/loadctl/safe_exit.h"

#include "app/core/load_batches.h"
#include "link/protocol/frame_codec.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace loadctl {
namespace {

constexpr int kConfirmMs = 3000;

// What one step may take: the poll tick, a request and its reply at 10 bits a byte, and the 100 ms
// of silence that ends a reply.
int StepMs(int baud) { return 150 + 2 * int(loadlink::kFrameLength) * 10 * 1000 / std::max(baud, 1) + 100; }

int SafeStateSteps() { return int(veldar::SafeStateReadBackBatch(0, {}, {}).size()); }

bool unconfirmed = false;

// What one sending of the safe state learnt from the load.
enum class Verdict { None, Safe, StillOn, Refused };

// The load's acceptances of the two settings, kept alive by the batch's steps that report them.
struct Acceptance {
  bool shortOpened = false;
  bool inputOff = false;
};

void Report(Verdict verdict, int confirmMs) {
  const char* why = verdict == Verdict::Refused   ? "the load refused to switch its input off or open its short"
                    : verdict == Verdict::StillOn ? "the load still reports its input on or shorted"
                                                  : "the load did not answer";
  std::fprintf(stderr, "loadctl: %s within %ld s: it may still be under load\n", why, std::lround(confirmMs / 1000.0));
}

}  // namespace

SafeExit::SafeExit(PollHost& host, const Options& options)
    : host_(host),
      leaveOn_(options.leaveOn),
      stepMs_(StepMs(options.baud)),
      // Room for the batch one and a half times, however slow the line.
      confirmMs_(std::max(kConfirmMs, 3 * SafeStateSteps() * stepMs_ / 2)) {}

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
  for (int round = 0; last != Verdict::Safe && elapsed.elapsed() < confirmMs_; ++round) {
    const auto accepted = std::make_shared<Acceptance>();
    veldar::PollBatch batch = veldar::SafeStateReadBackBatch(
        engine.modeIndex(), [accepted] { accepted->shortOpened = true; }, [accepted] { accepted->inputOff = true; });
    // A load that takes requests but does not answer (a line that loses every reply) would only
    // ever see the first setting: every other round sends the input off first.
    if (round % 2 == 1) std::swap(batch[0], batch[1]);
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
          // Nothing moved for two steps' time: a request or its answer was lost, or the port is
          // being reopened; the safe state goes out again from its first step.
          return verdict != Verdict::None || quiet.elapsed() >= 2 * stepMs_;
        },
        static_cast<int>(confirmMs_ - elapsed.elapsed()));
    poll.readingsShown = nullptr;
    if (verdict != Verdict::None) last = verdict;
  }
  if (last != Verdict::Safe) Report(last, confirmMs_);
  return last == Verdict::Safe;
}

}  // namespace loadctl
