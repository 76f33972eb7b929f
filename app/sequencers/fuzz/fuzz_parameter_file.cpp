// libFuzzer target: the parameter file reader; whatever it accepts is written back and read again
// to the same contents.
#include "app/sequencers/parameter_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  veldar::ParameterFileContents contents;
  QString error;
  if (!veldar::DecodeParameterFile(bytes, contents, error)) return 0;
  veldar::ParameterFileContents again;
  if (!veldar::DecodeParameterFile(veldar::EncodeParameterFile(contents), again, error)) std::abort();
  if (veldar::EncodeParameterFile(again) != veldar::EncodeParameterFile(contents)) std::abort();
  return 0;
}
