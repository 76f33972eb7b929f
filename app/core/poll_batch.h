// A poll batch: the short numbered list of requests that the poll engine writes into the link's
// step table and sends one step per tick. Each step writes its request into a given step number;
// a step may also say what the program learns when the load accepts it (status 0x80).
#pragma once

#include "app/core/load_link.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace veldar {

using StepWriter = std::function<void(LoadLink& link, std::int16_t index)>;

struct PollStep {
  PollStep(StepWriter writer, std::function<void()> onAccepted = {})
      : write(std::move(writer)), accepted(std::move(onAccepted)) {}
  // A read request whose answer has the code `answerCode`: that answer moves the batch on and is
  // handed to `answered`, when the link's getters hold what the load read back.
  PollStep(StepWriter writer, int answerCode, std::function<void(LoadLink&)> answered)
      : write(std::move(writer)), readAnswerCode(answerCode), readAnswered(std::move(answered)) {}
  StepWriter write;
  std::function<void()> accepted;  // run when the load answers the step with status 0x80
  // Run with the status when the load answers the step with a refusal that moves the batch on
  // (0xA0 parameter out of range, 0xB0 invalid command, 0xC0 not executable now).
  std::function<void(std::uint8_t status)> refused;
  int readAnswerCode = 0;
  std::function<void(LoadLink&)> readAnswered;
};

using PollBatch = std::vector<PollStep>;

}  // namespace veldar
