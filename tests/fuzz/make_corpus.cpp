// Writes seed inputs for the fuzz targets with the program's own writers:
//   fuzz_corpus_maker <corpus folder>
// makes <corpus folder>/<target>/<name> for the targets whose inputs the program writes itself.
// The shipped data (Config.dat, LoadType.dat, the language files, CountryName.Txt) is copied in by
// tests/fuzz/make-corpus.
#include "app/battery/discharge_list_xlsx.h"
#include "app/core/config_record.h"
#include "app/core/plot_data_file.h"
#include "app/core/poll_options.h"
#include "app/gong/gong_table_file.h"
#include "app/sequencers/parameter_file.h"
#include "link/protocol/frame_codec.h"
#include "link/serial/port_map_text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Set once in main before any writer runs; every seed path below is relative to it.
QDir corpus;

// Creates the target's subfolder, then succeeds only if the file opens and every byte is written;
// an empty seed writes 0 of 0 bytes and still counts as written.
bool Save(const QString& target, const QString& name, const QByteArray& bytes) {
  corpus.mkpath(target);
  QFile file(corpus.filePath(target + QLatin1Char('/') + name));
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// For writers that open the file themselves: makes the folder and hands back the full path.
QString PathOf(const QString& target, const QString& name) {
  corpus.mkpath(target);
  return corpus.filePath(target + QLatin1Char('/') + name);
}

// Varies every field deterministically so seeds cover several modes and flags. For example, i = 2
// gives Mode 3, Setting 1.5, Short true, ReadChoice 4, UpperLimit 4.0, LowerLimit 2e-5 and Delay
// 0.5.
QVector<veldar::GoNgStep> Steps(int count) {
  QVector<veldar::GoNgStep> steps;
  for (int i = 0; i < count; ++i) {
    veldar::GoNgStep step;
    step.Mode = static_cast<std::uint8_t>(1 + i % 4);
    step.Setting = 0.5 * (i + 1);
    step.Short = i % 3 == 2;
    step.ReadChoice = static_cast<std::uint8_t>(1 + (i + 1) % 4);
    step.UpperLimit = 2.0 + i;
    step.LowerLimit = 1e-5 * i;
    step.Delay = 0.25 * i;
    steps.push_back(step);
  }
  return steps;
}

bool Parameters() {
  bool ok = true;
  // Sizes 0, 3 and 17 give an empty file, a short one and a longer one. Each of the four mode
  // lists gets size pairs.
  for (int size : {0, 3, 17}) {
    veldar::ParameterFileContents contents;
    for (int mode = 0; mode < 4; ++mode)
      for (int i = 0; i < size; ++i) contents.lists[mode].push_back({0.1 * (i + mode), 1.0 + i});
    contents.goNgSteps = Steps(size);
    for (int i = 0; i < size; ++i) contents.batterySteps.push_back({0.5 + i, 60.0 * i});
    // Battery repeat follows the size's parity: 0 for size 0, 1 for sizes 3 and 17.
    contents.block.setBatteryRepeat(static_cast<std::uint8_t>(size % 2));
    // The call comes before "&& ok", so every file is still written after an earlier failure.
    ok = Save("fuzz_parameter_file", QStringLiteral("steps%1.Par").arg(size), veldar::EncodeParameterFile(contents)) && ok;
  }
  return ok;
}

bool Tables() {
  bool ok = true;
  for (int size : {0, 1, 9}) ok = Save("fuzz_gong_table", QStringLiteral("steps%1.gng").arg(size), veldar::GoNgTableBytes(Steps(size))) && ok;
  return ok;
}

bool Plots() {
  bool ok = true;
  for (int size : {0, 4, 12}) {
    std::vector<veldar::PlotChannel> channels(3);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      channels[c].title = QStringLiteral("Channel");
      for (int i = 0; i < size; ++i) {
        // Points at i % 7 == 3 are null and points at i % 11 == 5 are empty; otherwise the point
        // is a sine scaled by the channel number. For size 12, i = 3 and 10 are null and i = 5 is
        // empty.
        const double y = i % 7 == 3 ? veldar::NullPlotValue() : i % 11 == 5 ? veldar::EmptyPlotValue() : std::sin(i * 0.3) * (c + 1);
        channels[c].points.push_back({i * 0.01, y});
      }
    }
    // Each point set is written twice, with '.' and ',' as the decimal separator, as e.g.
    // points4dot.plt and points4comma.plt.
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
      QByteArray bytes;
      QBuffer output(&bytes);
      output.open(QIODevice::WriteOnly);
      QString error;
      ok = veldar::WritePlotData(output, channels, separator, error) && ok;
      ok = Save("fuzz_plot_data_file", QStringLiteral("points%1%2.plt").arg(size).arg(separator == '.' ? "dot" : "comma"), bytes) && ok;
    }
  }
  return ok;
}

bool Configs() {
  veldar::ConfigFile config = veldar::DefaultConfig();
  config.record.setSinglePortMode(false);
  // Three entries are used because the record is switched out of single-port mode.
  config.entries = {{1, 1}, {2, 2}, {3, 255}};
  return Save("fuzz_config_file", "multiport.dat", veldar::ConfigBytes(config));
}

bool PortMaps() {
  using loadlink::port_map_text::EntryLine;
  // Mixes a comment, a blank line, four generated entries, a by-id device path and a line that is
  // not an entry, so the parser sees each kind.
  std::string text = "# ports\n\n";
  for (int com : {1, 2, 17, 99}) text += EntryLine({com, "/dev/ttyUSB" + std::to_string(com)}).text + "\n";
  text += "COM5=/dev/serial/by-id/usb-load_0001-if00-port0\nnot an entry\n";
  return Save("fuzz_port_map", "Ports.map", QByteArray::fromStdString(text)) &&
         Save("fuzz_port_map", "one.map", QByteArray::fromStdString(EntryLine({1, "/dev/pts/3"}).text + "\n"));
}

bool Options() {
  bool ok = true;
  for (const veldar::PollOptions& options : {veldar::PollOptions{}, veldar::PollOptions{true, true, 0},
                                             veldar::PollOptions{false, true, veldar::kMaximumMinimumSpacingMs}}) {
    // Keeps its count across loop iterations, naming the three files Options0.ini to Options2.ini.
    static int n = 0;
    ok = veldar::WritePollOptions(PathOf("fuzz_poll_options", QStringLiteral("Options%1.ini").arg(n++)), options) && ok;
  }
  return ok;
}

bool Workbooks() {
  bool ok = true;
  // Sizes 1 and 5 only; every workbook has at least one step.
  for (int size : {1, 5}) {
    QVector<veldar::DischargeStep> steps;
    for (int i = 0; i < size; ++i) steps.push_back({0.5 * (i + 1), 30.0 * (i + 1)});
    QString error;
    ok = veldar::WriteDischargeListXlsx(PathOf("fuzz_discharge_list_xlsx", QStringLiteral("list%1.xlsx").arg(size)),
                                        QStringLiteral("Time(s)"), QStringLiteral("Current(A)"), steps, error) && ok;
  }
  return ok;
}

// Chunks as the link engine's target reads them: a mode byte, then records of [port][length
// code][bytes], the length code c standing for c·300/255 bytes.
void AppendChunks(QByteArray& input, char port, const QByteArray& bytes, int pieces) {
  qsizetype at = 0;
  while (at < bytes.size()) {
    // Aims at an even share of what is left: ceil(remaining / pieces), at least 1. The share is
    // recomputed each round, so a 26-byte frame in 3 pieces goes out as 9, 5, 4, 3, 2, 1, 1, 1
    // bytes.
    const qsizetype wanted = std::max<qsizetype>(1, (bytes.size() - at + pieces - 1) / pieces);
    int code = 1;
    while (code < 255 && (code + 1) * 300 / 255 <= wanted) ++code;
    // The length is also bounded by the bytes left, so a record never reads past the frame.
    const qsizetype length = std::min<qsizetype>(code * 300 / 255, bytes.size() - at);
    input += port;
    input += char(code);
    input += bytes.mid(at, length);
    at += length;
  }
}

bool Chunks() {
  // The first byte of each input is the mode byte: 0x00 for the file whose records use port 1,
  // 0x07 for the one using port 32.
  QByteArray single("\x00", 1), multi("\x07", 1);
  for (int command : {loadlink::code::Status, loadlink::code::ReadMaxVoltage, loadlink::code::ReadMaxCurrent}) {
    const auto frame = loadlink::Encode(command, 0, {}, false, 0);
    // Encode gives an empty optional for a command it cannot build; that command is left out of
    // both seeds.
    if (!frame) continue;
    const QByteArray bytes(reinterpret_cast<const char*>(frame->data()), static_cast<qsizetype>(frame->size()));
    // The same frame is chunked whole into one file and in about three pieces into the other.
    AppendChunks(single, 1, bytes, 1);
    AppendChunks(multi, 32, bytes, 3);
  }
  return Save("tavrix_chunk_fuzz", "single", single) && Save("tavrix_chunk_fuzz", "multi", multi);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Exit status 2 marks a usage error, apart from 1 for a failed write.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_corpus_maker <corpus folder>\n");
    return 2;
  }
  corpus = QDir(QString::fromLocal8Bit(argv[1]));
  // The && chain stops at the first group that fails, so later targets get no seeds in that run.
  const bool ok = Parameters() && Tables() && Plots() && Configs() && PortMaps() && Options() && Workbooks() && Chunks();
  return ok ? 0 : 1;
}
