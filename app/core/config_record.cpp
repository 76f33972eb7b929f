/*
 * Reads and writes Config.dat. TConfigRecord keeps the 560 record bytes as a fixed array reached
 * by offset, and any input shorter than that is zero-padded. ParseConfig takes the record from the
 * first 560 bytes and, only in multiple-port mode, reads the announced number of 8-byte port
 * entries after it. ConfigBytes does the reverse and writes the entry count from the entries
 * themselves. The file wrappers add the path to each error, and writing goes through QSaveFile.
 */
#include "app/core/config_record.h"

#include "app/core/byte_reader.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace veldar {

namespace {
// The step table starts at byte 24, with 32 bytes per mode: four 8-byte doubles. Example: mode 2
// with MouseWheel (2) is at 24 + 64 + 16 = 104.
constexpr int kStepBase = 24;
constexpr int kEntryBytes = 8;
}  // namespace

TConfigRecord::TConfigRecord(const QByteArray& raw) {
  bytes_.fill(0);
  // A shorter input leaves its tail as zeros; a longer one is cut at kSize.
  std::memcpy(bytes_.data(), raw.constData(), std::min<qsizetype>(raw.size(), kSize));
}

QByteArray TConfigRecord::raw() const {
  return QByteArray(reinterpret_cast<const char*>(bytes_.data()), kSize);
}

std::int32_t TConfigRecord::getI32(int offset) const {
  std::uint32_t value = 0;
  // Builds the value byte by byte in little-endian order, whatever the host's byte order.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(bytes_[offset + i]) << (8 * i);
  return static_cast<std::int32_t>(value);
}

void TConfigRecord::setI32(int offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double TConfigRecord::step(int mode, StepKind kind) const {
  double value = 0;
  // memcpy reads at unaligned offsets and keeps the double in the host's byte order.
  std::memcpy(&value, bytes_.data() + kStepBase + 32 * mode + 8 * static_cast<int>(kind), sizeof value);
  return value;
}

void TConfigRecord::setStep(int mode, StepKind kind, double value) {
  std::memcpy(bytes_.data() + kStepBase + 32 * mode + 8 * static_cast<int>(kind), &value, sizeof value);
}

QString TConfigRecord::getPath(int offset) const {
  const char* field = reinterpret_cast<const char*>(bytes_.data() + offset);
  // strnlen stops at the field's end when it holds no NUL, so the read never passes 200 bytes.
  return QFile::decodeName(QByteArray(field, static_cast<qsizetype>(strnlen(field, kSoundPathBytes))));
}

void TConfigRecord::setPath(int offset, const QString& path) {
  // The limit is 199 bytes so a NUL always fits. The memset clears what a longer old path left in
  // the field.
  const QByteArray encoded = CutAtCharacterBoundary(QFile::encodeName(path), kSoundPathBytes - 1);
  std::memset(bytes_.data() + offset, 0, kSoundPathBytes);
  std::memcpy(bytes_.data() + offset, encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

QByteArray CutAtCharacterBoundary(const QByteArray& utf8, int limit) {
  if (utf8.size() <= limit) return utf8;
  qsizetype cut = limit;
  // Step back over continuation bytes (10xxxxxx) so the cut falls before a lead byte.
  while (cut > 0 && (static_cast<std::uint8_t>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.left(cut);
}

ConfigFile DefaultConfig() {
  ConfigFile config;
  // Only these fields are set; everything else stays as the zeroed record.
  config.record.setPortIndex(0);
  config.record.setBaudRate(9600);
  config.record.setAddress(0);
  config.record.setReloadLastParameter(true);
  config.record.setSinglePortMode(true);
  return config;
}

bool ParseConfig(const QByteArray& bytes, ConfigFile& out, QString& error) {
  if (bytes.size() < TConfigRecord::kSize) {
    error = QStringLiteral("Config.dat is damaged: it holds %1 bytes, the configuration record needs %2.")
                .arg(bytes.size()).arg(TConfigRecord::kSize);
    return false;
  }
  ConfigFile config{TConfigRecord(bytes.left(TConfigRecord::kSize)), {}};
  // In single-port mode any bytes after the record are ignored.
  if (!config.record.singlePortMode()) {
    const std::int32_t count = config.record.portEntryCount();
    // Only whole 8-byte entries count; a partial entry at the end is ignored.
    const qsizetype available = (bytes.size() - TConfigRecord::kSize) / kEntryBytes;
    if (count < 0 || count > available) {
      error = QStringLiteral("Config.dat is damaged: it announces %1 port entries but holds %2.").arg(count).arg(available);
      return false;
    }
    const QByteArray tail = bytes.mid(TConfigRecord::kSize);
    ByteReader reader(tail);
    // Since count ≤ available, the i32 reads cannot run out, so their results go unchecked.
    for (std::int32_t i = 0; i < count; ++i) {
      TPortEntry entry;
      reader.i32(entry.port);
      reader.i32(entry.address);
      config.entries.push_back(entry);
    }
  }
  // `out` is replaced only on success.
  out = std::move(config);
  return true;
}

bool ReadConfigFile(const QString& path, ConfigFile& out, QString& error) {
  QFile file(path);
  if (!file.exists()) {
    error = QStringLiteral("Config.dat is not exist");
    return false;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  // A parse error gets the path added in front of it.
  if (ParseConfig(file.readAll(), out, error)) return true;
  error = QStringLiteral("%1: %2").arg(path, error);
  return false;
}

QByteArray ConfigBytes(const ConfigFile& config) {
  TConfigRecord record = config.record;
  // The stored count always follows the entries actually written, so an old count in the record
  // never survives.
  record.setPortEntryCount(static_cast<std::int32_t>(config.entries.size()));
  QByteArray bytes = record.raw();
  for (const TPortEntry& entry : config.entries) {
    appendI32(bytes, entry.port);
    appendI32(bytes, entry.address);
  }
  return bytes;
}

bool WriteConfigFile(const QString& path, const ConfigFile& config, QString& error) {
  const QByteArray bytes = ConfigBytes(config);
  QSaveFile file(path);
  // QSaveFile replaces the old file only on commit, so a failure at any step leaves the old file
  // as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace veldar
