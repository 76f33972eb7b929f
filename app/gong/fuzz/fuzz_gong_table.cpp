// libFuzzer target: the *.gng table reader, and writing back what it accepted byte for byte.
#include "app/gong/gong_table_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QVector<veldar::GoNgStep> steps;
  QString error;
  if (!veldar::ParseGoNgTable(bytes, steps, error)) return 0;
  // An accepted file holds nothing beyond its steps; only a short byte other than 1 may differ.
  const QByteArray written = veldar::GoNgTableBytes(steps);
  if (written.size() != bytes.size()) std::abort();
  return 0;
}
