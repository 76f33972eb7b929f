/*
 * Parses the language source: lines of a string number 0..253, a tab and the text with backslash
 * escapes, plus a required "# codepage:" line. Strings go into a list indexed by their number,
 * with unlisted numbers left as empty strings. `out` is replaced only when the whole text parses.
 */
#include "tools/datagen/language_source.h"

namespace datagen {

namespace {

// Turns \n, \r and \t into the control characters and keeps any other escaped character as itself,
// so a doubled backslash gives one backslash; a lone backslash at the end is kept as is.
QString unescape(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const QChar next = text[++i];
    out += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r')
         : next == QLatin1Char('t') ? QChar('\t') : next;
  }
  return out;
}

}  // namespace

bool ParseLanguageSource(const QString& text, LanguageSource& out, QString& error) {
  const QString codePageTag = QStringLiteral("# codepage:");
  LanguageSource source;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype lineNo = 0; lineNo < lines.size(); ++lineNo) {
    QString line = lines[lineNo];
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // A code page line also starts with '#', so the comment check below skips it; a later such
    // line replaces an earlier one.
    if (line.startsWith(codePageTag)) source.codePage = line.mid(codePageTag.size()).trimmed().toLatin1();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    bool ok = false;
    const int number = line.left(tab).toInt(&ok);
    // `tab < 0` is tested on its own because `left(-1)` returns the whole line, which could still
    // parse as a number.
    if (tab < 0 || !ok || number < 0 || number > 253) {
      error = QStringLiteral("line %1: expected a string number 0..253, a tab and the text").arg(lineNo + 1);
      return false;
    }
    while (source.strings.size() <= number) source.strings.append(QString());
    source.strings[number] = unescape(line.mid(tab + 1));
  }
  if (source.codePage.isEmpty()) {
    error = QStringLiteral("no \"# codepage:\" line");
    return false;
  }
  out = std::move(source);
  return true;
}

}  // namespace datagen
