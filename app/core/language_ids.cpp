/*
 * Maps locale names to language ids through a fixed table, formats an id as the code written in
 * the index, and picks the 8-bit code page for an id from its primary-language bits.
 * SystemDefaultLanguage feeds the first locale variable that is set to LanguageFromLocaleName.
 * Every lookup that finds nothing falls back to English (United States).
 */
#include "app/core/language_ids.h"

#include <QtGlobal>

#include <array>

namespace veldar {

namespace {

struct LocaleLanguage {
  const char* locale;  // language_TERRITORY, or language alone as a fallback
  std::uint16_t id;
};

// The full name is tried against every entry before the bare language is, so entry order does not
// change a result: en_GB gives 0x0809, not the 0x0409 of en.
constexpr std::array kLocaleLanguages = {
    LocaleLanguage{"en_US", 0x0409}, LocaleLanguage{"en_GB", 0x0809}, LocaleLanguage{"en_AU", 0x0C09},
    LocaleLanguage{"en_CA", 0x1009}, LocaleLanguage{"en", 0x0409},    LocaleLanguage{"de_DE", 0x0407},
    LocaleLanguage{"de_AT", 0x0C07}, LocaleLanguage{"de_CH", 0x0807}, LocaleLanguage{"de", 0x0407},
    LocaleLanguage{"fr_FR", 0x040C}, LocaleLanguage{"fr_CA", 0x0C0C}, LocaleLanguage{"fr_BE", 0x080C},
    LocaleLanguage{"fr", 0x040C},    LocaleLanguage{"es_ES", 0x0C0A}, LocaleLanguage{"es_MX", 0x080A},
    LocaleLanguage{"es", 0x0C0A},    LocaleLanguage{"it_IT", 0x0410}, LocaleLanguage{"it", 0x0410},
    LocaleLanguage{"pt_BR", 0x0416}, LocaleLanguage{"pt_PT", 0x0816}, LocaleLanguage{"pt", 0x0816},
    LocaleLanguage{"nl_NL", 0x0413}, LocaleLanguage{"nl", 0x0413},    LocaleLanguage{"sv_SE", 0x041D},
    LocaleLanguage{"da_DK", 0x0406}, LocaleLanguage{"nb_NO", 0x0414}, LocaleLanguage{"fi_FI", 0x040B},
    LocaleLanguage{"pl_PL", 0x0415}, LocaleLanguage{"cs_CZ", 0x0405}, LocaleLanguage{"hu_HU", 0x040E},
    LocaleLanguage{"ru_RU", 0x0419}, LocaleLanguage{"ru", 0x0419},    LocaleLanguage{"uk_UA", 0x0422},
    LocaleLanguage{"tr_TR", 0x041F}, LocaleLanguage{"el_GR", 0x0408}, LocaleLanguage{"zh_CN", 0x0804},
    LocaleLanguage{"zh_SG", 0x1004}, LocaleLanguage{"zh_TW", 0x0404}, LocaleLanguage{"zh_HK", 0x0C04},
    LocaleLanguage{"zh", 0x0804},    LocaleLanguage{"ja_JP", 0x0411}, LocaleLanguage{"ja", 0x0411},
    LocaleLanguage{"ko_KR", 0x0412}, LocaleLanguage{"ko", 0x0412},
};

}  // namespace

std::uint16_t LanguageFromLocaleName(const QString& localeName) {
  QString name = localeName;
  // Drops the encoding and then the modifier: "de_DE.UTF-8" becomes "de_DE", and a name with
  // neither is kept whole.
  name = name.left(name.indexOf(QLatin1Char('.')) >= 0 ? name.indexOf(QLatin1Char('.')) : name.size());
  name = name.left(name.indexOf(QLatin1Char('@')) >= 0 ? name.indexOf(QLatin1Char('@')) : name.size());
  const QString language = name.section(QLatin1Char('_'), 0, 0);
  // An unlisted territory falls back to its language: "de_LU" misses, then "de" gives 0x0407. "C",
  // "POSIX" and an empty name match neither candidate.
  for (const QString& candidate : {name, language}) {
    for (const LocaleLanguage& entry : kLocaleLanguages) {
      if (candidate == QLatin1String(entry.locale)) return entry.id;
    }
  }
  return kLanguageEnglishUs;
}

std::uint16_t SystemDefaultLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    // The first non-empty variable decides even when it names no listed locale; the later
    // variables are not consulted.
    if (!value.isEmpty()) return LanguageFromLocaleName(value);
  }
  return kLanguageEnglishUs;
}

QString LanguageCode(std::uint16_t languageId) {
  // arg gives lower-case digits, and toUpper also raises the x, which replace restores: 0x0c04
  // becomes "0X0C04", then "0x0C04".
  return QStringLiteral("0x%1").arg(languageId, 4, 16, QLatin1Char('0')).toUpper().replace(0, 2, QStringLiteral("0x"));
}

QByteArray CodePageOf(std::uint16_t languageId) {
  switch (languageId & 0x03FF) {  // the primary language
    case 0x04:
      // Within this primary language, only the ids the table gives for zh_CN and zh_SG use
      // GB18030; every other id, including those of zh_TW and zh_HK, uses Big5.
      return (languageId == 0x0804 || languageId == 0x1004) ? "GB18030" : "Big5";
    case 0x11: return "Shift_JIS";
    case 0x12: return "EUC-KR";
    case 0x19: case 0x22: case 0x23: case 0x02: return "windows-1251";
    case 0x05: case 0x0E: case 0x15: case 0x1B: case 0x18: return "windows-1250";
    case 0x08: return "windows-1253";
    case 0x1F: return "windows-1254";
    default: return "windows-1252";
  }
}

}  // namespace veldar
