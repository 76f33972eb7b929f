// libFuzzer target: the .plt reader in its three forms, then writing back what it read. The file
// holds numbers to 15 significant digits, so the first writing may round what was read; from there
// on, reading and writing again changes nothing: the same points, the same bytes. The second
// writing is compared byte for byte with the first, which also holds every value and every gap's
// kind, without a third reading.
// Everything stays in memory (QBuffer, unbuffered: no 16 KiB read buffer per device): no file per
// input.
#include "app/core/plot_data_file.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::vector<veldar::PlotChannel> Channels() {
  std::vector<veldar::PlotChannel> channels(3);
  for (veldar::PlotChannel& channel : channels) channel.title = QStringLiteral("Channel");
  return channels;
}

bool Read(QByteArray bytes, std::vector<veldar::PlotChannel>& channels, QChar separator) {
  QBuffer input(&bytes);
  input.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  QString error;
  return veldar::ReadPlotData(input, channels, separator, error);
}

QByteArray Write(const std::vector<veldar::PlotChannel>& channels) {
  QByteArray written;
  QBuffer output(&written);
  output.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  QString error;
  if (!veldar::WritePlotData(output, channels, QLatin1Char('.'), error)) std::abort();
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<veldar::PlotChannel> first = Channels();
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // A file that fails part-way keeps the points read before the bad cell: those are written too.
  (void)Read(bytes, first, QLatin1Char(size % 2 ? ',' : '.'));
  const QByteArray written = Write(first);
  std::vector<veldar::PlotChannel> second = Channels();
  if (!Read(written, second, QLatin1Char('.'))) std::abort();
  for (std::size_t c = 0; c < first.size(); ++c) {
    if (second[c].points.size() != first[c].points.size()) std::abort();
  }
  if (Write(second) != written) std::abort();
  return 0;
}
