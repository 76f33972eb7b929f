// libFuzzer target: the .plt reader in its three forms, then writing back what it read.
#include "app/core/plot_data_file.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::vector<veldar::PlotChannel> channels(3);
  for (veldar::PlotChannel& channel : channels) channel.title = QStringLiteral("Channel");
  QString error;
  {
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    (void)veldar::ReadPlotData(input, channels, QLatin1Char(size % 2 ? ',' : '.'), error);
  }
  QByteArray written;
  QBuffer output(&written);
  output.open(QIODevice::WriteOnly);
  (void)veldar::WritePlotData(output, channels, QLatin1Char('.'), error);
  return 0;
}
