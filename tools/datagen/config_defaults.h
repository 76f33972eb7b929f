// Reads the knob steps and maxima shipped in Config.dat (data/config_defaults.txt: '#' comments,
// one row per mode: mode name CC, CV, CW or CR, then the arrow, page and wheel steps and the
// maximum) and applies them to a configuration. Every mode must have exactly one row.
#pragma once

#include "app/core/config_record.h"

namespace datagen {

bool ApplyConfigDefaults(const QString& text, veldar::ConfigFile& config, QString& error);

}  // namespace datagen
