// One open serial port with its monitor thread. The monitor writes queued frames and reads
// replies as chunks: a chunk ends after 100 ms of line silence or at 260 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace loadlink {

class CSerialLink {
 public:
  static constexpr int kBufferSize = 260;  // send buffer and receive area
  static constexpr int kMaxChunk = 256;    // PendingLength reports chunks of 1..256 bytes

  CSerialLink();
  ~CSerialLink();  // closes the port
  CSerialLink(const CSerialLink&) = delete;
  CSerialLink& operator=(const CSerialLink&) = delete;

  // Resolves COM `port` through the port map and opens it 8-N-1 at `baud` (the parity, data and
  // stop bits are recorded for diagnostics only). False when the device cannot be opened.
  bool Open(int port, int baud, char parity = 'N', int dataBits = 8, int stopBits = 1, unsigned eventMask = 9);
  // Opens a device path directly; `port` names it in diagnostics.
  bool OpenDevice(const std::string& devicePath, int port, int baud);

  // Application thread: copies n bytes (at most 260) into the send buffer, drops everything pending
  // in both directions and asks the monitor to write them.
  void QueueWrite(const std::uint8_t* bytes, int n);
  // The receive area's length when it holds 1..256 bytes, else 0.
  int PendingLength();
  // Copies the chunk into `destination` (room for 260 bytes), empties the area and returns the
  // length; -1 (area left as is) when it holds more than 256 bytes.
  int TakeReceived(std::uint8_t* destination);
  // Called on the monitor thread each time a chunk has been stored in the receive area; it may call
  // PendingLength and TakeReceived. Setting a callback waits for a running one to return, so the
  // callback must not set callbacks itself, nor call Close.
  void SetChunkCallback(std::function<void()> callback);

  // Fast framing: a chunk ends as soon as it holds a reply to the frame last queued (a start byte
  // 0xAA, the request's address or 0xFF's any, the request's code or a status, a valid checksum),
  // without waiting for the line to fall silent, and is handed over as that reply alone: bytes
  // before it, stray or left of a broken reply, are skipped by trying each 0xAA in turn. A chunk
  // without such a reply still ends with the silence and is handed over whole.
  // Off by default. May be switched at any time; the next chunk follows the new setting.
  void SetFastFraming(bool on);

  // Stops the monitor thread and releases the device.
  void Close();
  // True from a successful open until Close, also while a vanished device is being waited for:
  // the monitor then retries about once a second and drops the frames queued meanwhile.
  bool IsOpen() const;
  int Port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace loadlink
