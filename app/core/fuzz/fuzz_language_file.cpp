// libFuzzer target: the language-file reader in a Western and the Chinese code page.
#include "app/core/language_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const char* codePage : {"windows-1252", "GB18030"}) {
    QStringList strings;
    QString error;
    veldar::ParseLanguageFile(bytes, codePage, strings, error);
  }
  return 0;
}
