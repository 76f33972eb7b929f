/*
 * Tests the language file reader and writer, the country list parser, the mapping of locale names
 * and environment variables to language identifiers, and TLoadSource. TLoadSource picks a language
 * file through CountryName.Txt in a data directory and falls back to the English file. The free
 * helpers build raw language files as a 16-bit count followed by length-prefixed texts. The
 * fixture writes complete files of TLoadSource::kRequiredStrings numbered strings into a temporary
 * directory.
 */
#include "app/core/byte_reader.h"
#include "app/core/language_file.h"
#include "app/core/language_ids.h"
#include "app/core/load_source.h"
#include "tests/app/core/temp_data_dir.h"

#include <gtest/gtest.h>

namespace veldar {
namespace {

using testsupport::TempDataDir;

// The count is written as given, independent of how many texts follow, so tests can make the two
// disagree.
QByteArray languageBytes(std::uint16_t count, const QList<QByteArray>& texts) {
  QByteArray bytes;
  appendU16(bytes, count);
  for (const QByteArray& text : texts) {
    appendU16(bytes, static_cast<std::uint16_t>(text.size()));
    bytes += text;
  }
  return bytes;
}

// Example: count 3 and prefix "s" give s0, s1, s2.
QStringList numberedStrings(int count, const QString& prefix) {
  QStringList strings;
  for (int i = 0; i < count; ++i) strings << prefix + QString::number(i);
  return strings;
}

// Pairs of written count and strings read. 254→253, 1→0 and 255→254 show one string fewer than the
// count. 0→255 and 0x0103→2 fit the same rule applied to the count's low byte with wrap-around.
TEST(LanguageFile, CountDecidesHowManyStringsAreRead) {
  QList<QByteArray> texts;
  for (int i = 0; i < 255; ++i) texts << QByteArray::number(i);
  const struct {
    std::uint16_t count;
    qsizetype strings;
  } cases[] = {{254, 253}, {1, 0}, {0x0103, 2}, {0, 255}, {255, 254}};
  for (const auto& c : cases) {
    QStringList out;
    QString error;
    ASSERT_TRUE(ParseLanguageFile(languageBytes(c.count, texts), "windows-1252", out, error)) << c.count;
    ASSERT_EQ(out.size(), c.strings) << c.count;
    if (c.strings > 0) {
      // The last string read is text number strings-1, so reading starts at the first text and
      // stops early rather than skipping any.
      EXPECT_EQ(out.last(), QString::number(c.strings - 1));
    }
  }
}

TEST(LanguageFile, CountPromisingMoreThanTheFileHoldsIsRejected) {
  QStringList out;
  QString error;
  // Count 4 announces 3 strings, as the message shows, but only 2 texts follow.
  EXPECT_FALSE(ParseLanguageFile(languageBytes(4, {"a", "b"}), "windows-1252", out, error));
  EXPECT_TRUE(error.contains(QLatin1String("announces 3 strings but holds 2"))) << error.toStdString();
  QByteArray cutInsideText = languageBytes(2, {"hello"});
  // Removing two bytes of "hello" leaves its length prefix promising more bytes than remain.
  cutInsideText.chop(2);
  EXPECT_FALSE(ParseLanguageFile(cutInsideText, "windows-1252", out, error));
  // One byte cannot hold the 16-bit count.
  EXPECT_FALSE(ParseLanguageFile(QByteArray("\x05"), "windows-1252", out, error));
}

TEST(LanguageFile, TextsAreDecodedInTheLanguagesCodePage) {
  QStringList out;
  QString error;
  // Count 2 means one string is read; the expected text shows the bytes are decoded with the code
  // page chosen for that language.
  ASSERT_TRUE(ParseLanguageFile(languageBytes(2, {"Caf\xE9 \x80"}), CodePageOf(0x040C), out, error));
  EXPECT_EQ(out[0], QString::fromUtf8("Café €"));
  ASSERT_TRUE(ParseLanguageFile(languageBytes(2, {"\xD6\xD0\xCE\xC4"}), CodePageOf(0x0804), out, error));
  EXPECT_EQ(out[0], QString::fromUtf8("中文"));
}

TEST(LanguageFile, WriterRoundTripsAndRefusesWhatTheCodePageCannotHold) {
  // The empty string checks that zero-length texts survive the round trip.
  const QStringList strings = {QString::fromUtf8("配置"), QString(), QStringLiteral("Ok")};
  QByteArray bytes;
  QString error;
  ASSERT_TRUE(SerializeLanguageFile(strings, "GB18030", bytes, error)) << error.toStdString();
  QStringList back;
  ASSERT_TRUE(ParseLanguageFile(bytes, "GB18030", back, error));
  EXPECT_EQ(back, strings);
  // windows-1252 cannot encode the Chinese text, so the write fails.
  EXPECT_FALSE(SerializeLanguageFile(strings, "windows-1252", bytes, error));
  // A list of 255 strings is refused even though every string fits the code page.
  EXPECT_FALSE(SerializeLanguageFile(numberedStrings(255, "s"), "windows-1252", bytes, error));
}

TEST(CountryList, ReadsCodeAndNameAndSkipsLinesTooShortOrTooLong) {
  // A full line with CRLF, a code with no name, a blank line, a valid line, and one with a
  // 250-character name; only the first and fourth become records.
  const QByteArray text = "0x0409 English (United States)\r\n0x0804\n\n0x0407 Deutsch\n0x0411 " +
                          QByteArray(250, 'j') + "\n";
  const auto records = ParseCountryList(text);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].code, QStringLiteral("0x0409"));
  EXPECT_EQ(records[0].fileName, QStringLiteral("English (United States)"));
  EXPECT_EQ(records[1].fileName, QStringLiteral("Deutsch"));
}

TEST(LanguageIds, LocaleNamesMapToLanguageIdentifiers) {
  const struct {
    const char* locale;
    std::uint16_t id;
  } cases[] = {
      {"en_US.UTF-8", 0x0409}, {"de_DE.UTF-8", 0x0407}, {"zh_CN.GB18030", 0x0804}, {"fr_FR@euro", 0x040C},
      {"de_LU", 0x0407}, {"C", 0x0409}, {"POSIX", 0x0409}, {"xx_YY", 0x0409}, {"ja_JP.eucJP", 0x0411},
  };
  // C, POSIX and unknown locales fall back to 0x0409; a different region (de_LU) keeps the
  // language's identifier.
  for (const auto& c : cases) EXPECT_EQ(LanguageFromLocaleName(QString::fromLatin1(c.locale)), c.id) << c.locale;
  // Codes are formatted as 0x followed by four uppercase hex digits.
  EXPECT_EQ(LanguageCode(0x040C), QStringLiteral("0x040C"));
  EXPECT_EQ(LanguageCode(0x0804), QStringLiteral("0x0804"));
}

TEST(LanguageIds, SystemDefaultTakesTheFirstSetLocaleVariable) {
  // The three variables are saved and restored at the end so other tests see the original
  // environment; a null value means it was unset.
  const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
  qunsetenv("LC_ALL");
  qputenv("LC_MESSAGES", "zh_CN.UTF-8");
  qputenv("LANG", "de_DE.UTF-8");
  // With LC_ALL unset, LC_MESSAGES wins over LANG; after it is removed, LANG decides.
  EXPECT_EQ(SystemDefaultLanguage(), 0x0804);
  qunsetenv("LC_MESSAGES");
  EXPECT_EQ(SystemDefaultLanguage(), 0x0407);
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i) saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
}

class LoadSourceTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE in a void helper returns only from the helper, so the calling test carries on
  // after a failed write.
  void writeLanguage(const QString& name, const QString& prefix, const QByteArray& codePage = "windows-1252") {
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(SerializeLanguageFile(numberedStrings(TLoadSource::kRequiredStrings, prefix), codePage, bytes, error));
    dir.write(name, bytes);
  }
  TempDataDir dir;
};

TEST_F(LoadSourceTest, MatchingLineSelectsItsFile) {
  // Code 0x0409 is mapped to the Deutsch file, so the choice follows the list, not the file name.
  dir.write("CountryName.Txt", "0x0409 Deutsch\n");
  writeLanguage("Deutsch", "de");
  writeLanguage("English (United States)", "en");
  TLoadSource source(dir.path(), 0x0409);
  EXPECT_TRUE(source.found());
  QString error;
  ASSERT_TRUE(source.LoadLanguage(error)) << error.toStdString();
  EXPECT_EQ(source.GetText(0), QStringLiteral("de0"));
  // The last numbered string is 252, and an index past the end gives an empty string.
  EXPECT_EQ(source.GetText(252), QStringLiteral("de252"));
  EXPECT_EQ(source.GetText(253), QString());
}

TEST_F(LoadSourceTest, FallsBackToEnglishWhenNoLineOrNoFileMatches) {
  writeLanguage("English (United States)", "en");
  const struct {
    QByteArray list;
    std::uint16_t language;
  } cases[] = {
      {"0x040c Francais\n", 0x040C},            // the comparison is case-sensitive
      {"0x0407 Missing file\n", 0x0407},        // the named file does not exist
      {"0x0409 English (United States)\n", 0x0804},
  };
  // The French file exists, so the first case fails only on the lower-case code.
  writeLanguage("Francais", "fr");
  for (const auto& c : cases) {
    dir.write("CountryName.Txt", c.list);
    TLoadSource source(dir.path(), c.language);
    // found() is false in every case, yet loading succeeds through the English file.
    EXPECT_FALSE(source.found());
    QString error;
    ASSERT_TRUE(source.LoadLanguage(error)) << error.toStdString();
    EXPECT_EQ(source.fileName(), QStringLiteral("English (United States)"));
    EXPECT_EQ(source.GetText(5), QStringLiteral("en5"));
  }
}

TEST_F(LoadSourceTest, ChineseFileIsDecodedAsGb18030) {
  dir.write("CountryName.Txt", "0x0409 English (United States)\n0x0804 Chinese (Simplified)\n");
  // Chinese text in every string makes the test pass only if language 0x0804 is read as GB18030.
  writeLanguage("Chinese (Simplified)", QString::fromUtf8("串口"), "GB18030");
  TLoadSource source(dir.path(), 0x0804);
  QString error;
  ASSERT_TRUE(source.LoadLanguage(error)) << error.toStdString();
  EXPECT_EQ(source.GetText(70), QString::fromUtf8("串口70"));
}

// Three stages: no list, a list naming a missing file, and a file with too few strings; each
// message names what is wrong.
TEST_F(LoadSourceTest, MissingOrIncompleteFilesAreReported) {
  QString error;
  {
    TLoadSource source(dir.path(), 0x0409);
    EXPECT_FALSE(source.LoadLanguage(error));
    EXPECT_TRUE(error.contains(QLatin1String("CountryName.Txt"))) << error.toStdString();
  }
  dir.write("CountryName.Txt", "0x0409 English (United States)\n");
  {
    TLoadSource source(dir.path(), 0x0409);
    EXPECT_FALSE(source.LoadLanguage(error));
    EXPECT_TRUE(error.contains(QLatin1String("English (United States)"))) << error.toStdString();
  }
  // Count 3 gives two strings that parse, but fewer than the source requires.
  dir.write("English (United States)", languageBytes(3, {"a", "b"}));
  {
    TLoadSource source(dir.path(), 0x0409);
    EXPECT_FALSE(source.LoadLanguage(error));
    EXPECT_TRUE(error.contains(QLatin1String("holds 2 strings"))) << error.toStdString();
  }
}

}  // namespace
}  // namespace veldar
