// The records schema on a PostgreSQL server, created and upgraded by the program: the table
// veldar_schema holds the version reached, and the migrations run in order, each in its own
// transaction under an advisory lock so that stations starting together migrate once.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace veldar {

inline constexpr int kPgSchemaVersion = 3;

// Brings the schema to kPgSchemaVersion; false with the reason in `error` (a newer schema than
// this program knows is an error too).
bool MigratePgSchema(QSqlDatabase& db, QString& error);

}  // namespace veldar
