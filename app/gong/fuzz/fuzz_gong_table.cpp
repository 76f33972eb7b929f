// libFuzzer target: the *.gng table reader, and writing back what it accepted. An accepted file is
// written back byte for byte, except that a short byte other than 0 is written as 1, and what is
// written reads back as the same steps.
#include "app/gong/gong_table_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Where a step's short byte lies: after the mode byte and the setting.
constexpr qsizetype kShortOffset = 1 + 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QVector<veldar::GoNgStep> steps;
  QString error;
  if (!veldar::ParseGoNgTable(bytes, steps, error)) return 0;
  QByteArray expected = bytes;
  for (qsizetype at = 4 + kShortOffset; at < expected.size(); at += veldar::kGoNgFileStepSize)
    expected[at] = char(expected[at] != 0);
  const QByteArray written = veldar::GoNgTableBytes(steps);
  if (written != expected) std::abort();
  QVector<veldar::GoNgStep> again;
  if (!veldar::ParseGoNgTable(written, again, error) || again != steps) std::abort();
  return 0;
}
