// Model identification: some loads report a variant code in their identity reply; the model table
// (LoadType.dat) lists their limits under another code.
#pragma once

#include <QString>

namespace veldar {

// The code to look up in the model table for a load that reported `reportedModel` and `barCode`:
// the reported code in upper case, mapped through the alias table, or unchanged when not listed.
QString ResolveModelCode(const QString& reportedModel, const QString& barCode);

}  // namespace veldar
