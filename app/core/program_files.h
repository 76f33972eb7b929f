// What the main window reads at creation, in its order: the language table, the icon, the model
// table and the configuration with its port entries.
#pragma once

#include "app/core/config_record.h"
#include "app/core/load_source.h"
#include "app/core/load_types.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace veldar {

struct ProgramFiles {
  std::unique_ptr<TLoadSource> language;
  QString iconPath;
  TLoadTypeInfo models;
  ConfigFile config;
};

// Reads every file of the data folder `directory`: the read-only ones from its own copy when it
// has one, else from the shipped data (ProgramDataFile). The first file that is missing or unusable ends the reading:
// false, with the message to show the user in `error`.
bool LoadProgramFiles(const QString& directory, std::uint16_t languageId, ProgramFiles& out, QString& error);

// The icon's file name: icon.png of the data folder or the shipped data (icon.ico when that is
// what is shipped).
QString FindIcon(const QString& directory);

}  // namespace veldar
