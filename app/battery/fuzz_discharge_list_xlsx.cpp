// libFuzzer target: the discharge list's workbook reader, fed each input as a file.
#include "app/battery/discharge_list_xlsx.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QTemporaryFile file;
  if (!file.open()) return 0;
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  file.close();
  QString error;
  (void)veldar::ReadDischargeListXlsx(file.fileName(), error);
  return 0;
}
