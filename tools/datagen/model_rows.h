// Reads the model list (data/models.txt: '#' comments, whitespace-separated columns code, maxV,
// maxA, maxW, minV, minA, minW, minOhm, precision, then columns the program does not use).
#pragma once

#include "app/core/load_types.h"

namespace datagen {

bool ParseModelRows(const QString& text, veldar::TLoadTypeInfo& out, QString& error);

}  // namespace datagen
