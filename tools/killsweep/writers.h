// The writers the kill sweep interrupts. Each one writes a large enough file (or records
// transaction) for a kill to land inside it, with contents that tell one generation from another,
// and judges what a later start finds.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace killsweep {

enum class Outcome { Old, New, Damaged };

struct Finding {
  Outcome outcome = Outcome::Damaged;
  qint64 rows = 0;     // records writers: the rows found
  QString reason;      // what was damaged
};

struct Writer {
  QString name;
  // Called before the sweep of this writer: why it cannot run here ("" when it can). Empty: it
  // always can.
  std::function<QString()> unavailable;
  // The files a write may leave, relative to the folder: nothing else may remain after the next
  // start.
  QStringList files;
  // Sets the folder up with generation 0 (a whole file or an empty records file).
  std::function<bool(const QString& folder, QString& error)> prepare;
  // Builds generation `generation` (not timed), calls `ready`, then writes it.
  std::function<bool(const QString& folder, int generation, const std::function<void()>& ready, QString& error)> write;
  // What the next start finds after generation `newGeneration` was written over `oldGeneration`
  // (files) or over `oldRows` rows (records).
  std::function<Finding(const QString& folder, int oldGeneration, int newGeneration, qint64 oldRows)> check;
  // Rows one write adds (0 for files).
  qint64 rowsPerWrite = 0;
};

// Every writer, the program's and the link's.
std::vector<Writer> AllWriters();

// The files a start leaves in `folder` that do not belong to it: temporary files and journals.
QStringList StrayFiles(const QString& folder, const QStringList& expected);

}  // namespace killsweep
