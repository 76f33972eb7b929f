/*
 * Reads and writes language files and reads their index CountryName.Txt. Each language-file
 * function fills `out` only on success; when it returns false with `error` set, `out` is left as
 * it was.
 */
#include "app/core/language_file.h"

#include "app/core/byte_reader.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace veldar {

namespace {
constexpr int kMaxStrings = 254;
constexpr int kMaxLineLength = 255;
constexpr int kNameColumn = 7;  // 0-based start of the file name
}  // namespace

bool ParseLanguageFile(const QByteArray& bytes, const QByteArray& codePage, QStringList& out, QString& error) {
  QStringDecoder decoder(codePage.constData());
  if (!decoder.isValid()) {
    error = QStringLiteral("The code page %1 is not available.").arg(QString::fromLatin1(codePage));
    return false;
  }
  ByteReader reader(bytes);
  std::uint16_t count = 0;
  if (!reader.u16(count)) {
    error = QStringLiteral("The language file is too short to hold its string count.");
    return false;
  }
  // Worked: count 0x0105 has low byte 5, so (5 + 255) % 256 gives 4 entries; a count of 1 gives
  // none and a count of 0 gives 255.
  const int entries = ((count & 0xFF) + 255) % 256;  // (N mod 256) - 1, where 0 wraps to 255
  QStringList strings;
  for (int i = 0; i < entries; ++i) {
    std::uint16_t length = 0;
    QByteArray text;
    // A length or text that runs past the end fails with the number of entries read whole. Bytes
    // left over after the last announced entry are ignored.
    if (!reader.u16(length) || !reader.take(length, text)) {
      error = QStringLiteral("The language file is truncated: it announces %1 strings but holds %2.")
                  .arg(entries).arg(i);
      return false;
    }
    strings.append(decoder.decode(text));
  }
  out = std::move(strings);
  return true;
}

bool SerializeLanguageFile(const QStringList& strings, const QByteArray& codePage, QByteArray& out, QString& error) {
  if (strings.size() > kMaxStrings) {
    error = QStringLiteral("A language file holds at most %1 strings.").arg(kMaxStrings);
    return false;
  }
  QStringEncoder encoder(codePage.constData());
  if (!encoder.isValid()) {
    error = QStringLiteral("The code page %1 is not available.").arg(QString::fromLatin1(codePage));
    return false;
  }
  QByteArray bytes;
  // Writing size + 1 matches the reader's minus one: 254 strings give a count of 255, which reads
  // back as 254.
  appendU16(bytes, static_cast<std::uint16_t>(strings.size() + 1));
  for (qsizetype i = 0; i < strings.size(); ++i) {
    const QByteArray text = encoder.encode(strings[i]);
    // The length field is 16 bits, so a text longer than 65535 encoded bytes cannot be stored.
    if (encoder.hasError() || text.size() > 0xFFFF) {
      error = QStringLiteral("String #%1 cannot be written in %2.").arg(i).arg(QString::fromLatin1(codePage));
      return false;
    }
    appendU16(bytes, static_cast<std::uint16_t>(text.size()));
    bytes.append(text);
  }
  out = std::move(bytes);
  return true;
}

std::vector<TCountryRecord> ParseCountryList(const QByteArray& bytes) {
  std::vector<TCountryRecord> records;
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    // A line needs at least one character past the separator column. Empty lines and lines longer
    // than 255 characters are skipped without error.
    if (line.size() <= kNameColumn || line.size() > kMaxLineLength) continue;
    // Column 6, the separator, is dropped. decodeName turns the name from the local 8-bit
    // file-name encoding.
    records.push_back({QString::fromLatin1(line.left(6)), QFile::decodeName(line.mid(kNameColumn))});
  }
  return records;
}

}  // namespace veldar
