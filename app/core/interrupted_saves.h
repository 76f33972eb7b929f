// Files saved by writing a new file and renaming it over the old one leave the new file behind,
// under "<name>.XXXXXX", when the program is killed between the two steps. The old file is whole;
// the leftover is of no use and would pile up.
#pragma once

#include <QString>
#include <QStringList>

namespace veldar {

// Removes the leftovers of interrupted saves of `names` in `folder`. Only one program saves these
// files at a time (a later start hands over to the one running), so none is in the middle of a save.
void RemoveInterruptedSaves(const QString& folder, const QStringList& names);

}  // namespace veldar
