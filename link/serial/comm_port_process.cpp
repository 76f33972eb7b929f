#include "link/serial/comm_port_process.h"

namespace loadlink {

CCommPortProcess::CCommPortProcess() = default;

CCommPortProcess::~CCommPortProcess() { CloseAllSlots(); }

bool CCommPortProcess::OpenSlot(int port, int baud) {
  PortSlot* slot = Slot(port);
  if (slot == nullptr) return false;
  if (slot->link) ResetSlot(*slot);
  slot->link = std::make_unique<CSerialLink>();
  slot->port = port;
  slot->baud = baud;
  slot->parity = 'N';
  slot->dataBits = 8;
  slot->stopBits = 1;
  slot->frame.fill(0);
  slot->frameLength = 0;
  // Every port runs 8-N-1 whatever the slot records.
  return slot->link->Open(port, baud, 'N', 8, 1, 9);
}

void CCommPortProcess::CloseAllSlots() {
  for (PortSlot& slot : slots_) {
    if (slot.link) ResetSlot(slot);
  }
}

bool CCommPortProcess::HasSlot(int port) const {
  if (port == 0) return false;
  for (const PortSlot& slot : slots_) {
    if (slot.port == port) return true;
  }
  return false;
}

PortSlot* CCommPortProcess::Slot(int port) {
  return port >= 1 && port < kSlotCount ? &slots_[static_cast<std::size_t>(port)] : nullptr;
}

const PortSlot* CCommPortProcess::Slot(int port) const {
  return port >= 1 && port < kSlotCount ? &slots_[static_cast<std::size_t>(port)] : nullptr;
}

bool CCommPortProcess::WriteFrame(int port, std::span<const std::uint8_t> frame) {
  PortSlot* slot = Slot(port);
  if (slot == nullptr || !slot->link || !slot->link->IsOpen() || frame.size() > CSerialLink::kBufferSize) return false;
  slot->link->QueueWrite(frame.data(), static_cast<int>(frame.size()));
  return true;
}

void CCommPortProcess::ResetSlot(PortSlot& slot) {
  if (slot.link) slot.link->Close();
  slot = PortSlot{};
}

}  // namespace loadlink
