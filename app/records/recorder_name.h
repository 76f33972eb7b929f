// Records tables are files "<recorder name>.db" inside a records folder of the data directory. A
// recorder name is typed by the user, so it must stay a plain file name inside that folder.
#pragma once

#include <QString>
#include <QStringList>

namespace veldar {

inline constexpr int kMaxRecorderNameLength = 64;
// The highest counter of automatic recorder names (the base name followed by the counter).
inline constexpr int kMaxRecorderCounter = 999999;

// Letters, digits, space, '-', '_' and '.', 1 to 64 characters, not starting with '.' or a space,
// not ending with '.' or a space, and not beginning with "sqlite_" (in any letter case), a prefix
// the storage engine keeps for its own tables. False with the message to show in `error` otherwise.
bool CheckRecorderName(const QString& name, QString& error);

// `dataDirectory`/`folderName`, e.g. the data directory's "GoNGTable".
QString RecordsFolder(const QString& dataDirectory, const QString& folderName);
// The data directory that holds the records folder `recordsFolder` (its parent).
QString RecordsDataDirectory(const QString& recordsFolder);
// `folder`/`name`.db
QString RecordsFilePath(const QString& folder, const QString& name);
// The recorder names with a records file in `folder`, sorted; names that fail the check are left out.
QStringList ListRecorderNames(const QString& folder);

}  // namespace veldar
