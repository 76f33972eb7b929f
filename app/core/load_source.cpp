/*
 * Finds and loads the program's language table. The constructor runs SelectLanguage, which looks
 * up the language's code in CountryName.Txt. It records the matching file name, whether that file
 * exists, and any error opening the list. LoadLanguage then reads that file, or the English
 * fallback, and appends its strings, which GetText serves by number.
 */
#include "app/core/load_source.h"

#include "app/core/language_ids.h"
#include "app/core/program_directory.h"

#include <QFile>

namespace veldar {

TLoadSource::TLoadSource(QString directory, std::uint16_t languageId)
    : directory_(std::move(directory)), languageId_(languageId) {
  fileName_ = SelectLanguage();
}

QString TLoadSource::SelectLanguage() {
  found_ = false;
  country_ = {};
  QFile list(DataFileIn(directory_, QStringLiteral("CountryName.Txt")));
  if (!list.open(QIODevice::ReadOnly)) {
    countryListError_ = QStringLiteral("%1: %2").arg(list.fileName(), list.errorString());
    return QString();
  }
  const QString wanted = LanguageCode(languageId_);
  for (const TCountryRecord& record : ParseCountryList(list.readAll())) {
    if (record.code != wanted) continue;
    country_ = record;
    found_ = QFile::exists(DataFileIn(directory_, record.fileName));
    break;
  }
  return country_.fileName;
}

bool TLoadSource::LoadLanguage(QString& error) {
  // An unreadable country list stops loading outright rather than falling back to English.
  if (!countryListError_.isEmpty()) {
    error = countryListError_;
    return false;
  }
  // Without a found file, the fallback is decoded with the English code page, not the requested
  // language's.
  if (!found_) fileName_ = QString::fromLatin1(kFallbackFile);
  const std::uint16_t fileLanguage = found_ ? languageId_ : kLanguageEnglishUs;
  QFile file(DataFileIn(directory_, fileName_));
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return false;
  }
  QStringList strings;
  if (!ParseLanguageFile(file.readAll(), CodePageOf(fileLanguage), strings, error)) {
    error = QStringLiteral("%1: %2").arg(file.fileName(), error);
    return false;
  }
  // Appends rather than replaces, so each further successful call stacks another table after the
  // first.
  strings_.append(strings);
  if (strings_.size() < kRequiredStrings) {
    error = QStringLiteral("%1: the language file holds %2 strings; the program needs %3.")
                .arg(file.fileName()).arg(strings_.size()).arg(kRequiredStrings);
    return false;
  }
  return true;
}

QString TLoadSource::GetText(int n) const { return n >= 0 && n < strings_.size() ? strings_[n] : QString(); }

}  // namespace veldar
