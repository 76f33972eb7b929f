// The readable source of a language file: "number<TAB>text" lines, '#' comment lines, and a
// "# codepage: NAME" line naming the code page the file is written in.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace datagen {

struct LanguageSource {
  QByteArray codePage;
  QStringList strings;  // index = string number; numbers not listed are empty
};

// False with a message naming the line at fault.
bool ParseLanguageSource(const QString& text, LanguageSource& out, QString& error);

}  // namespace datagen
