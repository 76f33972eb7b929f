// libFuzzer target: the CountryName.Txt reader.
#include "app/core/language_file.h"

#include <cstddef>
#include <cstdint>

// The result is discarded, so only a crash or a sanitizer report from ParseCountryList counts as a
// finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)veldar::ParseCountryList(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  return 0;
}
