// Language files and their index CountryName.Txt.
//
// A language file: u16 count N (only its low byte is used), then (N mod 256) - 1 entries of a u16
// length and that many bytes of 8-bit text in the language's code page.
// CountryName.Txt: one language per line, characters 1-6 the code ("0x0409"), character 7 a
// separator, characters 8 to the end the language file name.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace veldar {

// Decodes the entries of a language file. False with a message when the bytes end before the
// count is satisfied.
bool ParseLanguageFile(const QByteArray& bytes, const QByteArray& codePage, QStringList& out, QString& error);
// Encodes strings (at most 254) into a language file; false when a text cannot be represented.
bool SerializeLanguageFile(const QStringList& strings, const QByteArray& codePage, QByteArray& out, QString& error);

struct TCountryRecord {
  QString code;      // e.g. "0x0409"
  QString fileName;  // no path, no extension added
};

// The lines of CountryName.Txt, in file order. Lines too short to carry a file name and lines of
// more than 255 characters are left out.
std::vector<TCountryRecord> ParseCountryList(const QByteArray& bytes);

}  // namespace veldar
