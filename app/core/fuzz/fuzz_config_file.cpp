// libFuzzer target: the Config.dat reader, and writing back what it accepted.
#include "app/core/config_record.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veldar::ConfigFile config;
  QString error;
  if (veldar::ParseConfig(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), config, error)) {
    config.record.setSoundPass(config.record.soundFail() + config.record.soundPass());
    (void)config.record.raw();
  }
  return 0;
}
