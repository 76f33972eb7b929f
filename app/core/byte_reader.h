// Bounds-checked reading of little-endian fields from a byte buffer. Every read past the end
// fails (returns false / leaves the reader marked bad) instead of touching memory beyond it.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace veldar {

class ByteReader {
 public:
  explicit ByteReader(const QByteArray& bytes) : bytes_(bytes) {}

  bool u8(std::uint8_t& out);
  bool u16(std::uint16_t& out);
  bool i32(std::int32_t& out);
  bool f64(double& out);
  bool take(qsizetype count, QByteArray& out);
  // A stored string: u16 length L, L bytes of text, then one byte that is read and discarded.
  bool storedString(QByteArray& out);

  qsizetype remaining() const { return bytes_.size() - pos_; }

 private:
  const QByteArray& bytes_;
  qsizetype pos_ = 0;
};

void appendU16(QByteArray& out, std::uint16_t value);
void appendI32(QByteArray& out, std::int32_t value);
void appendF64(QByteArray& out, double value);
void appendStoredString(QByteArray& out, const QByteArray& text);

}  // namespace veldar
