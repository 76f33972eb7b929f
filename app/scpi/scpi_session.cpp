/*
 * Keeps one session's error state: Fail queues the error and sets the event-status bit for its
 * class, and StatusByte summarises both.
 */
#include "app/scpi/scpi_session.h"

namespace veldar::scpi {

void Session::Fail(int number, const std::string& detail) {
  errors.Push(number, detail);
  // Example: -222 sets the execution-error bit; numbers outside -100 to -499 set none.
  if (number <= -100 && number > -200) eventStatus |= esr::kCommandError;
  else if (number <= -200 && number > -300) eventStatus |= esr::kExecutionError;
  else if (number <= -300 && number > -400) eventStatus |= esr::kDeviceError;
  else if (number <= -400 && number > -500) eventStatus |= esr::kQueryError;
}

std::uint8_t Session::StatusByte() const {
  std::uint8_t status = 0;
  if (errors.size() > 0) status |= stb::kErrorAvailable;
  if ((eventStatus & eventEnable) != 0) status |= stb::kEventStatus;
  if (status != 0) status |= stb::kSummary;
  return status;
}

}  // namespace veldar::scpi
