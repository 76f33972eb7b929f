// libFuzzer target: the options file (Options.ini) as the program reads it, and writing back what
// was read: the options written read back the same. QSettings reads files only, so each input goes
// to a file in one folder in memory made once per process, under a name of its own (QSettings keeps what it
// read of a name).
#include "app/core/fuzz/scratch_folder.h"
#include "app/core/poll_options.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QTemporaryDir& folder = veldar::fuzz::ScratchFolder();
  static quint64 count = 0;
  const QString input = folder.filePath(QStringLiteral("in%1.ini").arg(++count));
  const QString output = folder.filePath(QStringLiteral("out%1.ini").arg(count));
  {
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  const veldar::PollOptions options = veldar::ReadPollOptions(input);
  if (options.minimumSpacingMs < 0 || options.minimumSpacingMs > veldar::kMaximumMinimumSpacingMs) std::abort();
  if (!veldar::WritePollOptions(output, options) || !(veldar::ReadPollOptions(output) == options)) std::abort();
  QFile::remove(input);
  QFile::remove(output);
  return 0;
}
