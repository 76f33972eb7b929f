// The program directory: where every data file of the program lives. It is the directory of the
// executable unless --data-dir or $VELDAR_DATA_DIR names another one.
#pragma once

#include <QString>

namespace veldar {

QString ProgramDirectory();
void SetProgramDirectory(const QString& directory);  // from --data-dir; the serial engine's port map is pointed there separately
// directory + "/" + name
QString ProgramFile(const QString& name);

}  // namespace veldar
