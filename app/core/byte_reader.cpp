/*
 * ByteReader moves pos_ through a buffer it borrows by reference, so the buffer must outlive the
 * reader. Each fixed-size read checks remaining() first and, on failure, leaves pos_ where it was.
 * The append functions write the same little-endian layout that the reads expect, with
 * appendStoredString matching storedString.
 */
#include "app/core/byte_reader.h"

#include <cstring>

namespace veldar {

bool ByteReader::take(qsizetype count, QByteArray& out) {
  // A negative count is refused; a count equal to remaining() is allowed.
  if (count < 0 || count > remaining()) return false;
  out = bytes_.mid(pos_, count);
  pos_ += count;
  return true;
}

bool ByteReader::u8(std::uint8_t& out) {
  if (remaining() < 1) return false;
  out = static_cast<std::uint8_t>(bytes_[pos_++]);
  return true;
}

bool ByteReader::u16(std::uint16_t& out) {
  std::uint8_t lo = 0, hi = 0;
  // Checking both bytes first means the two u8 calls cannot fail, so no half-read value is ever
  // left behind.
  if (remaining() < 2) return false;
  u8(lo);
  u8(hi);
  // Example: lo 0x34 and hi 0x12 give 0x1234.
  out = static_cast<std::uint16_t>(lo | (hi << 8));
  return true;
}

bool ByteReader::i32(std::int32_t& out) {
  if (remaining() < 4) return false;
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<std::uint8_t>(bytes_[pos_++])) << (8 * i);
  out = static_cast<std::int32_t>(value);
  return true;
}

bool ByteReader::f64(double& out) {
  if (remaining() < 8) return false;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t(static_cast<std::uint8_t>(bytes_[pos_++])) << (8 * i);
  // memcpy turns the assembled bits into a double without breaking aliasing rules.
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

bool ByteReader::storedString(QByteArray& out) {
  std::uint16_t length = 0;
  QByteArray discarded;
  // The calls run in order and stop at the first failure, so pos_ stays past the parts already
  // read. For example, a length with too little text after it leaves pos_ after the length.
  return u16(length) && take(length, out) && take(1, discarded);
}

void appendU16(QByteArray& out, std::uint16_t value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>(value >> 8));
}

void appendI32(QByteArray& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void appendF64(QByteArray& out, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void appendStoredString(QByteArray& out, const QByteArray& text) {
  appendU16(out, static_cast<std::uint16_t>(text.size()));
  out.append(text);
  // This trailing byte is the one storedString reads and discards.
  out.append('\0');
}

}  // namespace veldar
