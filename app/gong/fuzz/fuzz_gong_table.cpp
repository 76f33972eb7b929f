// libFuzzer target: the *.gng table reader, and writing back what it accepted. An accepted file is
// written back byte for byte, except that a short byte other than 0 is written as 1, and what is
// written reads back as the same steps.
#include "app/gong/gong_table_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QVector<veldar::GoNgStep> steps;
  QString error;
  if (!veldar::ParseGoNgTable(bytes, steps, error)) return 0;
  const QByteArray written = veldar::GoNgTableBytes(steps);
  if (written.size() != bytes.size()) std::abort();
  constexpr qsizetype kShortOffset = 13 - 4;  // within a step's 35 bytes
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const bool shortByte = i >= 4 && (i - 4) % veldar::kGoNgFileStepSize == kShortOffset;
    const char expected = shortByte ? char(bytes[i] != 0) : bytes[i];
    if (written[i] != expected) std::abort();
  }
  QVector<veldar::GoNgStep> again;
  if (!veldar::ParseGoNgTable(written, again, error) || again != steps) std::abort();
  return 0;
}
