// Config.dat: the 560-byte configuration record followed by the port entries of multiple-port
// operation. The record is kept as its bytes, so reserved bytes are written back as they were read.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace veldar {

// Per-mode values stored in the record, in mode order CC, CV, CW, CR.
enum class StepKind { KeyArrow = 0, KeyPage = 1, MouseWheel = 2, Maximum = 3 };

struct TPortEntry {
  std::int32_t port = 0;     // COM number
  std::int32_t address = 0;  // only the low byte is meaningful
};

class TConfigRecord {
 public:
  static constexpr int kSize = 560;
  static constexpr int kSoundPathBytes = 200;  // including the terminating NUL

  TConfigRecord() { bytes_.fill(0); }
  explicit TConfigRecord(const QByteArray& raw);  // raw must hold kSize bytes

  int portIndex() const { return bytes_[0]; }  // the port is COM(index + 1)
  void setPortIndex(int index) { bytes_[0] = static_cast<std::uint8_t>(index); }
  std::int32_t baudRate() const { return getI32(4); }
  void setBaudRate(std::int32_t baud) { setI32(4, baud); }
  int address() const { return bytes_[8]; }
  void setAddress(int address) { bytes_[8] = static_cast<std::uint8_t>(address); }
  bool reloadLastParameter() const { return bytes_[17] == 1; }
  void setReloadLastParameter(bool on) { bytes_[17] = on ? 1 : 0; }
  bool singlePortMode() const { return bytes_[18] != 0; }
  void setSinglePortMode(bool single) { bytes_[18] = single ? 1 : 0; }
  double step(int mode, StepKind kind) const;
  void setStep(int mode, StepKind kind, double value);
  // Sound paths are NUL-terminated 8-bit text in the local file-name encoding.
  QString soundPass() const { return getPath(153); }
  void setSoundPass(const QString& path) { setPath(153, path); }
  QString soundFail() const { return getPath(353); }
  void setSoundFail(const QString& path) { setPath(353, path); }
  std::int32_t portEntryCount() const { return getI32(556); }
  void setPortEntryCount(std::int32_t count) { setI32(556, count); }

  QByteArray raw() const;

 private:
  std::int32_t getI32(int offset) const;
  void setI32(int offset, std::int32_t value);
  QString getPath(int offset) const;
  void setPath(int offset, const QString& path);

  std::array<std::uint8_t, kSize> bytes_;
};

struct ConfigFile {
  TConfigRecord record;
  std::vector<TPortEntry> entries;  // read only in multiple-port mode
};

// The defaults shipped with the program: single port COM1, 9600 baud, address 0, reload ticked.
ConfigFile DefaultConfig();

// Cuts an 8-bit (UTF-8) path to at most `limit` bytes without splitting a character.
QByteArray CutAtCharacterBoundary(const QByteArray& utf8, int limit);

// Parses the bytes of Config.dat; false with a message when they are short or inconsistent.
bool ParseConfig(const QByteArray& bytes, ConfigFile& out, QString& error);
// Reads Config.dat. On failure returns false and sets `error` to a message for the user:
// a missing file gives "Config.dat is not exist"; short or inconsistent files say what is wrong.
bool ReadConfigFile(const QString& path, ConfigFile& out, QString& error);
// The bytes of Config.dat: the record, its entry count set to the entries', then the entries.
QByteArray ConfigBytes(const ConfigFile& config);
// Writes the record and the entries through a temporary file renamed over the old one.
bool WriteConfigFile(const QString& path, const ConfigFile& config, QString& error);

}  // namespace veldar
