// The program directory: where every data file of the program lives. --data-dir or
// $VELDAR_DATA_DIR name it; otherwise it is the executable's folder when that folder is writable (a
// portable or build-tree layout), else the user's data folder ($XDG_DATA_HOME/veldar) of an
// installed program, which the first start fills from the installed read-only data.
#pragma once

#include <QString>

namespace veldar {

QString ProgramDirectory();
void SetProgramDirectory(const QString& directory);  // from --data-dir; the serial engine's port map is pointed there separately
// directory + "/" + name
QString ProgramFile(const QString& name);

// The rule behind ProgramDirectory: the chosen folder, else the environment's, else the
// executable's folder when writable, else the user's folder.
QString ChooseDataDirectory(const QString& chosen, const QString& fromEnvironment, const QString& executableDir,
                            const QString& userDir);
// $XDG_DATA_HOME/veldar (by default ~/.local/share/veldar).
QString UserDataDirectory();
// The installed read-only data: <prefix>/share/veldar beside <prefix>/bin.
QString InstalledDataDirectory();

// Copies into `target` (made when missing) every file and folder of `source` that `target` does not
// have yet, so a first start gets the installed defaults and later starts keep the user's own
// files. Nothing is ever written into `source`. False with `error` set when a copy fails.
bool FillDataDirectory(const QString& source, const QString& target, QString& error);
// Fills the program directory from the installed data when it is the user's folder; true when there
// was nothing to do or the filling worked.
bool PrepareProgramDirectory(QString& error);

}  // namespace veldar
