// TLoadSource: the language table of the whole program. Created once at start; chooses the
// language file from CountryName.Txt and the system language, and hands out string number N.
#pragma once

#include "app/core/language_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace veldar {

class TLoadSource {
 public:
  static constexpr const char* kFallbackFile = "English (United States)";
  // Every string number the program uses lies below this.
  static constexpr int kRequiredStrings = 253;

  // Runs SelectLanguage for `languageId` against CountryName.Txt of the data folder `directory`
  // (its own copy, else the shipped one); the language files are looked up the same way.
  TLoadSource(QString directory, std::uint16_t languageId);

  // Reads CountryName.Txt; the first line whose code equals the language's code (case-sensitive)
  // names the file. Sets the found flag when such a line exists and its file exists.
  QString SelectLanguage();
  // Loads the chosen file, or "English (United States)" when none was found. False with a message
  // (the file error, or what is wrong with the file) when it cannot be used.
  bool LoadLanguage(QString& error);
  // String number n; an empty text for a number beyond the table (LoadLanguage checks that the
  // table holds every number the program uses).
  QString GetText(int n) const;

  bool found() const { return found_; }
  const TCountryRecord& country() const { return country_; }
  const QString& fileName() const { return fileName_; }
  const QStringList& strings() const { return strings_; }
  QString countryListError() const { return countryListError_; }

 private:
  QString directory_;
  std::uint16_t languageId_;
  TCountryRecord country_;
  QString fileName_;
  bool found_ = false;
  QStringList strings_;
  QString countryListError_;
};

}  // namespace veldar
