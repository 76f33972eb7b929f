// What the remote-control server keeps for each client: its error queue and its standard event
// status register with the enable mask.
#pragma once

#include "app/scpi/scpi_errors.h"

#include <cstdint>

namespace veldar::scpi {

// Bits of the standard event status register (*ESR?).
namespace esr {
inline constexpr std::uint8_t kOperationComplete = 0x01;
inline constexpr std::uint8_t kQueryError = 0x04;
inline constexpr std::uint8_t kDeviceError = 0x08;
inline constexpr std::uint8_t kExecutionError = 0x10;
inline constexpr std::uint8_t kCommandError = 0x20;
inline constexpr std::uint8_t kPowerOn = 0x80;
}  // namespace esr

// Bits of the status byte (*STB?).
namespace stb {
inline constexpr std::uint8_t kErrorAvailable = 0x04;
inline constexpr std::uint8_t kEventStatus = 0x20;
inline constexpr std::uint8_t kSummary = 0x40;
}  // namespace stb

struct Session {
  ErrorQueue errors;
  std::uint8_t eventStatus = esr::kPowerOn;
  std::uint8_t eventEnable = 0;

  // Queues an error and sets its class's bit in the event status register.
  void Fail(int number, const std::string& detail = {});
  std::uint8_t StatusByte() const;
};

}  // namespace veldar::scpi
