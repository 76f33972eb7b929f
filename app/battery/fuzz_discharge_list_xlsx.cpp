// libFuzzer target: the discharge list's workbook reader, fed each input as a file in memory.
#include "app/battery/discharge_list_xlsx.h"
#include "app/core/fuzz/scratch_folder.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = veldar::fuzz::ScratchFolder().filePath(QStringLiteral("input.xlsx"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  QString error;
  (void)veldar::ReadDischargeListXlsx(path, error);
  return 0;
}
