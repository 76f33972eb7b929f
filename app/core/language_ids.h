// Language identifiers: the system default language taken from the locale, the code written in
// CountryName.Txt for it, and the 8-bit code page in which that language's files are written.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace veldar {

constexpr std::uint16_t kLanguageEnglishUs = 0x0409;

// From LC_ALL, LC_MESSAGES or LANG (the first one set): "de_DE.UTF-8" gives 0x0407. A locale not
// in the table, "C" and "POSIX" give English (United States).
std::uint16_t SystemDefaultLanguage();
std::uint16_t LanguageFromLocaleName(const QString& localeName);

// "0x" and four upper-case hexadecimal digits, e.g. "0x0804".
QString LanguageCode(std::uint16_t languageId);

// The code page name (for QStringDecoder/QStringEncoder) of a language's 8-bit texts.
QByteArray CodePageOf(std::uint16_t languageId);

}  // namespace veldar
