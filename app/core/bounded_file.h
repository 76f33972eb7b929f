// Reading a data file whole, within the size the file's own layout allows: only a regular file is
// opened (a device such as /dev/zero, a FIFO or a directory is refused before it is opened, so the
// window never waits on it), and a file larger than `maximumBytes` is refused unread.
#pragma once

#include <QByteArray>
#include <QString>

namespace veldar {

enum class FileReadResult { Read, Missing, Failed };

// Missing when nothing exists at `path`; Failed (with the reason in `error`) when it is not a
// regular file, cannot be read or is larger than `maximumBytes`.
FileReadResult ReadBoundedFile(const QString& path, qint64 maximumBytes, QByteArray& bytes, QString& error);

// True (with the reason in `error`) when something other than a regular file is at `path`: a
// reader of a file that may be large, read as a stream, refuses it before opening it the same way.
bool IsOtherThanAFile(const QString& path, QString& error);

}  // namespace veldar
