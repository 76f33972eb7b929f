/*
 * Keeps the table of port slots, each owning at most one CSerialLink; slot index and COM number
 * are the same, so slot 0 is never used. OpenSlot is the one-step path: it detaches and destroys
 * the old link, opens a new one and attaches it. DetachLink, DetachAllLinks and AttachLink split
 * those steps so an owner can close and open links outside its own lock.
 */
#include "link/serial/comm_port_process.h"

namespace loadlink {

CCommPortProcess::CCommPortProcess() = default;

CCommPortProcess::~CCommPortProcess() { CloseAllSlots(); }

bool CCommPortProcess::OpenSlot(int port, int baud) {
  if (Slot(port) == nullptr) return false;
  // The old link is destroyed before the new one opens, so the device is never held twice.
  DetachLink(port).reset();  // the device is free again before it is reopened
  auto link = std::make_unique<CSerialLink>();
  // Every port runs 8-N-1 whatever the slot records.
  const bool opened = link->Open(port, baud, 'N', 8, 1, 9);
  // The link is attached even when Open failed, so the slot still records the port and baud.
  AttachLink(port, baud, std::move(link));
  return opened;
}

void CCommPortProcess::CloseAllSlots() { DetachAllLinks().clear(); }

std::unique_ptr<CSerialLink> CCommPortProcess::DetachLink(int port) {
  PortSlot* slot = Slot(port);
  if (slot == nullptr) return nullptr;
  std::unique_ptr<CSerialLink> link = std::move(slot->link);
  *slot = PortSlot{};
  return link;
}

std::vector<std::unique_ptr<CSerialLink>> CCommPortProcess::DetachAllLinks() {
  std::vector<std::unique_ptr<CSerialLink>> links;
  for (PortSlot& slot : slots_) {
    if (slot.link) links.push_back(std::move(slot.link));
    // Every slot is reset, the empty ones included.
    slot = PortSlot{};
  }
  return links;
}

bool CCommPortProcess::AttachLink(int port, int baud, std::unique_ptr<CSerialLink> link) {
  PortSlot* slot = Slot(port);
  if (slot == nullptr) return false;
  *slot = PortSlot{};
  slot->link = std::move(link);
  slot->port = port;
  slot->baud = baud;
  // Only dataBits is set here; parity and stopBits keep the PortSlot defaults of 'N' and 1.
  slot->dataBits = 8;
  return true;
}

bool CCommPortProcess::HasSlot(int port) const {
  // 0 is the port of every unused slot, so without this check HasSlot(0) would be true whenever
  // any slot was free.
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
  // A frame larger than the link's buffer is refused, not cut short.
  if (slot == nullptr || !slot->link || !slot->link->IsOpen() || frame.size() > CSerialLink::kBufferSize) return false;
  slot->link->QueueWrite(frame.data(), static_cast<int>(frame.size()));
  return true;
}

}  // namespace loadlink
