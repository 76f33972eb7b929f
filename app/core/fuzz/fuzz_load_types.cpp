// libFuzzer target: the LoadType.dat reader and the model lookup.
#include "app/core/load_types.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veldar::TLoadTypeInfo table;
  QString error;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (veldar::ParseLoadTypes(bytes, table, error) && !table.empty()) (void)veldar::FindModel(table, table.back().name);
  return 0;
}
