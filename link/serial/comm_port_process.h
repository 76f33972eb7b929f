// The link engine's table of 100 port slots; the slot of COM n is slot n, so ports 1..99 are usable.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "link/serial/serial_link.h"

namespace loadlink {

struct PortSlot {
  std::unique_ptr<CSerialLink> link;  // none when unused
  int port = 0;                       // the port this slot was opened for, 0 when unused
  int baud = 0;
  char parity = 'N';
  int dataBits = 0;
  int stopBits = 1;
  int address = 0;                    // stored load address for frames through this port
  std::array<std::uint8_t, 30> frame{};
  int frameLength = 0;
};

class CCommPortProcess {
 public:
  static constexpr int kSlotCount = 100;

  CCommPortProcess();
  ~CCommPortProcess();  // closes every port

  // Opens COM `port` 8-N-1 at `baud` into its slot, replacing whatever the slot held. The slot
  // records the port even when the device fails to open. Ports 0 and >= 100 are refused.
  bool OpenSlot(int port, int baud);
  void CloseAllSlots();

  // The same in steps, for an owner that guards the slots with its own lock but must not hold it
  // while a port closes (which joins its monitor) or opens (which may scan devices and rewrite the
  // port map): take the links out under the lock, close or open them outside it, then put the
  // opened link in under the lock again.
  std::unique_ptr<CSerialLink> DetachLink(int port);  // the slot is reset; nullptr when it held none
  std::vector<std::unique_ptr<CSerialLink>> DetachAllLinks();
  // Records `port` and `link` (opened or not) in the port's slot; false for ports outside 1..99.
  bool AttachLink(int port, int baud, std::unique_ptr<CSerialLink> link);
  // Whether a slot records `port` as its port number.
  bool HasSlot(int port) const;
  PortSlot* Slot(int port);              // nullptr outside 1..99
  const PortSlot* Slot(int port) const;
  // Hands a built frame to the port's monitor for writing; false when the port is not open.
  bool WriteFrame(int port, std::span<const std::uint8_t> frame);

 private:
  std::array<PortSlot, kSlotCount> slots_;
};

}  // namespace loadlink
