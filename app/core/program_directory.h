// The program's data folders. Two kinds of file live in them:
// - the files the user changes (Config.dat, Ports.map, AllParam.Par, the options, the records) in
//   the data folder: --data-dir or $VELDAR_DATA_DIR when given, else the executable's folder of a
//   portable copy, else the user's folder $XDG_DATA_HOME/veldar of an installed program;
// - the read-only files the program ships (LoadType.dat, the language files, the icon, the help),
//   read from the shared folder (the executable's folder of a portable copy, <prefix>/share/veldar
//   of an installed one) unless the data folder holds its own copy, put there on purpose.
// A copy is portable when the marker file "veldar.portable" lies beside its executable (the build
// tree has one); without it the program counts as installed and never writes beside itself, even
// when it could (run by root, say).
#pragma once

#include <QString>
#include <QStringList>

namespace veldar {

// The marker file beside the executable of a portable copy.
inline constexpr const char* kPortableMarker = "veldar.portable";

// The data folder.
QString ProgramDirectory();
void SetProgramDirectory(const QString& directory);  // from --data-dir; the serial engine's port map is pointed there separately
// directory + "/" + name, for the files the user changes.
QString ProgramFile(const QString& name);
// A read-only file: the data folder's own copy when there is one, else the shared folder's.
QString ProgramDataFile(const QString& name);
// The same lookup for a given data folder.
QString DataFileIn(const QString& dataDirectory, const QString& name);

// The rule behind ProgramDirectory: the chosen folder, else the environment's, else the portable
// copy's folder (empty when the program is installed), else the user's folder.
QString ChooseDataDirectory(const QString& chosen, const QString& fromEnvironment, const QString& portableDir,
                            const QString& userDir);
// The executable's folder when the portable marker lies there, else empty.
QString PortableDirectory();
// $XDG_DATA_HOME/veldar (by default ~/.local/share/veldar).
QString UserDataDirectory();
// The shipped read-only data: the portable copy's folder, else <prefix>/share/veldar found beside
// <prefix>/bin (a relocated installation), else the share folder of the prefix the program was
// built for.
QString SharedDataDirectory();

// The files the user changes that the shared folder may hold defaults of.
QStringList UserFileNames();
// Copies into `target` (made when missing) the defaults in `source` of the files the user changes
// that `target` does not have yet; the read-only files stay where they are. Copies of shipped files
// that an earlier version put into `target` at its first start are moved once into
// `target`/shipped-copies/, so the shipped ones are read again. Nothing is ever written into
// `source`. False with `error` set when a copy or move fails.
bool FillDataDirectory(const QString& source, const QString& target, QString& error);
// Fills the data folder from the shared defaults when it is the user's folder of an installed
// program; true when there was nothing to do or the filling worked.
bool PrepareProgramDirectory(QString& error);

}  // namespace veldar
