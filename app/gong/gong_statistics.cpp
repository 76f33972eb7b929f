/*
 * Computes the GO/NG summary inside the records database in five ordered stages, which one
 * Summarizer runs against a single search filter: population, yield overall and per station,
 * per-step aggregates, each table's stations, then spreads and histogram counts. The steps stage
 * groups the matching rows by table hash and step definition into a temporary table. It records
 * each group's rowid in rows_, in the same order as the steps it appends. The stations and spreads
 * stages depend on the tables it built, and the spreads stage joins the records back to that
 * temporary table, using rows_ to find each step. Any failing statement leaves its message in the
 * public error text.
 */
#include "app/gong/gong_statistics.h"

#include "app/records/records_database.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {

// Rows whose step was judged; rows older than the column count as judged.
constexpr char kJudged[] = "(COALESCE(\"Judged\", 'Yes') <> 'No')";
// What tells the steps of the tables apart: the table's hash, the step's position and its
// definition (records without a hash may come from several tables).
constexpr char kStepKey[] =
    "COALESCE(\"Table Hash\", ''), \"Step\", \"Mode\", \"Setting\", \"Read Choice\", \"Lower Limit\", \"Upper Limit\"";
// Matches a record to its row in temp.steps column by column. IS rather than = lets NULL columns
// match, just as GROUP BY put a column's NULLs in one group, so rows without a limit still find
// their step.
constexpr char kStepJoin[] =
    "COALESCE(\"Table Hash\", '') = g_hash AND \"Step\" IS g_step AND \"Mode\" IS g_mode AND \"Setting\" IS g_setting"
    " AND \"Read Choice\" IS g_read AND \"Lower Limit\" IS g_lower AND \"Upper Limit\" IS g_upper";

class Summarizer {
 public:
  // Keeps references to the database and the search, so both must outlive the summarizer. The
  // table name is quoted once, and the search's WHERE text is built once for every statement.
  Summarizer(QSqlDatabase& db, const QString& table, const GoNgSearch& search)
      : db_(db), table_(QuoteIdentifier(table)), where_(GoNgWhereClause(search)), search_(search) {}

  bool population(GoNgPopulation& population) {
    QSqlQuery query(db_);
    if (!run(query, QStringLiteral("SELECT COUNT(*), MIN(\"CurrentDate\"), MAX(\"CurrentDate\"),"
                                   " COUNT(DISTINCT COALESCE(\"Table Hash\", '')) FROM %1%2")
                        .arg(table_, where_)) ||
        !query.next())
      return false;
    population.records = query.value(0).toLongLong();
    // MIN and MAX of the ISO date text give the first and last dates. With no matching rows they
    // are NULL, which parses to an invalid QDate.
    population.from = QDate::fromString(query.value(1).toString(), Qt::ISODate);
    population.to = QDate::fromString(query.value(2).toString(), Qt::ISODate);
    population.tables = population.records > 0 ? query.value(3).toInt() : 0;
    return true;
  }

  // A run passed when every one of its steps passed; a unit is its serial number, or the run
  // itself when it has none. Runs that ended in a link error are only counted. Over every station
  // and per station (a unit's first and last runs there).
  bool yield(GoNgYield& yield, QVector<GoNgStationYield>& stations) {
    QSqlQuery query(db_);
    // Reset first, because the grouped query returns no row at all when nothing matches, and the
    // zeroed figures then stand.
    yield = {};
    // A constant group puts every run in one group, which gives the figures over all stations.
    if (!yields(query, QStringLiteral("''"))) return false;
    if (query.next()) yield = yieldOf(query);
    stations.clear();
    // Each run's group is the largest station name among its rows, so a run counts at exactly one
    // station. Column 7 holds that station's records.
    if (!yields(query, QStringLiteral("MAX(COALESCE(\"Station\", ''))"))) return false;
    while (query.next()) stations.push_back({query.value(0).toString(), query.value(7).toLongLong(), yieldOf(query)});
    return true;
  }

  // The stations whose runs each table's figures cover.
  bool tableStations(QVector<GoNgTableStatistics>& tables) {
    QSqlQuery query(db_);
    // The distinct pairs come sorted by hash and then station, so each table's list ends up
    // sorted. A table only gets stations from rows that carry its own hash.
    if (!run(query, QStringLiteral("SELECT DISTINCT COALESCE(\"Table Hash\", ''), COALESCE(\"Station\", '') FROM %1%2 ORDER BY 1, 2")
                        .arg(table_, where_)))
      return false;
    while (query.next())
      for (GoNgTableStatistics& table : tables)
        if (table.tableHash == query.value(0).toString()) table.stations << query.value(1).toString();
    return true;
  }

  // Counts, means and extremes per step, kept in a temporary table for the passes below.
  bool steps(QVector<GoNgTableStatistics>& tables) {
    QSqlQuery query(db_);
    // The temporary table is dropped first so that one left on the connection does not make CREATE
    // fail. g_from and g_width start as placeholders that the update below fills.
    if (!exec(query, QStringLiteral("DROP TABLE IF EXISTS temp.steps")) ||
        !run(query, QStringLiteral(
                        "CREATE TEMP TABLE steps AS SELECT"
                        " COALESCE(\"Table Hash\", '') AS g_hash, \"Step\" AS g_step, \"Mode\" AS g_mode,"
                        " \"Setting\" AS g_setting, \"Read Choice\" AS g_read, \"Lower Limit\" AS g_lower,"
                        " \"Upper Limit\" AS g_upper, MAX(COALESCE(\"Table File\", '')) AS g_file,"
                        " COUNT(DISTINCT \"Run\") AS g_runs, TOTAL(%3) AS g_count, TOTAL(NOT %3) AS g_unjudged,"
                        " AVG(CASE WHEN %3 THEN \"Actual\" END) AS g_mean, MIN(CASE WHEN %3 THEN \"Actual\" END) AS g_min,"
                        " MAX(CASE WHEN %3 THEN \"Actual\" END) AS g_max, 0.0 AS g_squares, 0.0 AS g_from, 1.0 AS g_width"
                        " FROM %1%2 GROUP BY %4")
                        .arg(table_, where_, QLatin1String(kJudged), QLatin1String(kStepKey))) ||
        !exec(query, QStringLiteral("SELECT rowid, * FROM temp.steps ORDER BY g_hash, g_step, rowid")))
      return false;
    // Ordering by hash keeps each table's steps together, so a new table entry starts whenever the
    // hash changes. Column 0 is the rowid, and the rest follow the temporary table's columns, from
    // g_hash at 1 through g_max at 14.
    while (query.next()) {
      const QString hash = query.value(1).toString();
      if (tables.isEmpty() || tables.back().tableHash != hash) tables.push_back({query.value(8).toString(), hash, 0, {}, {}});
      GoNgTableStatistics& table = tables.back();
      // A table's runs are the largest count of distinct runs among its steps.
      table.runs = std::max(table.runs, query.value(9).toLongLong());
      GoNgStepStatistics s;
      s.step = query.value(2).toInt();
      s.lowerLimit = query.value(6).toDouble();
      s.upperLimit = query.value(7).toDouble();
      s.count = query.value(10).toLongLong();
      s.notJudged = query.value(11).toLongLong();
      // With no judged values the mean and extremes are NULL and read as 0, so the histogram range
      // then spans 0 and the limits.
      s.mean = query.value(12).toDouble();
      s.minimum = query.value(13).toDouble();
      s.maximum = query.value(14).toDouble();
      // Example: step 3 with mode CC, setting 1.5 and read choice V gives "3: CC 1.5, V". The
      // setting shows up to six significant digits.
      s.label = QStringLiteral("%1: %2 %3, %4")
                    .arg(s.step)
                    .arg(query.value(3).toString(), QString::number(query.value(4).toDouble(), 'g', 6),
                         query.value(5).toString());
      s.histogram = HistogramRange(s.minimum, s.maximum, s.lowerLimit, s.upperLimit, kGoNgHistogramBins);
      table.steps.push_back(s);
      // rows_ grows in step with table.steps across all tables. Both the update below and spreads
      // rely on this.
      rows_.push_back(query.value(0).toLongLong());
    }
    // The histograms' ranges, for the pass that counts the bins.
    QSqlQuery range(db_);
    if (!range.prepare(QStringLiteral("UPDATE temp.steps SET g_from = ?, g_width = ? WHERE rowid = ?"))) return fail(range);
    int k = 0;
    for (const GoNgTableStatistics& table : tables) {
      for (const GoNgStepStatistics& s : table.steps) {
        range.bindValue(0, s.histogram.from);
        // The width is stored so that SQL can bin values without knowing the bin count.
        // HistogramRange gives `to` above `from` for finite values, so the width is then positive.
        range.bindValue(1, (s.histogram.to - s.histogram.from) / kGoNgHistogramBins);
        range.bindValue(2, rows_[k++]);
        if (!range.exec()) return fail(range);
      }
    }
    return true;
  }

  // The spread around each step's mean and the histogram's counts, one pass over the rows each.
  bool spreads(QVector<GoNgTableStatistics>& tables) {
    // Holds pointers into each table's steps, in the same order as rows_, so a rowid's index in
    // rows_ gives its step. tables is not resized here, so the pointers stay valid.
    QVector<GoNgStepStatistics*> byRow;
    for (GoNgTableStatistics& table : tables)
      for (GoNgStepStatistics& s : table.steps) byRow.push_back(&s);
    auto step = [&](qint64 row) -> GoNgStepStatistics* {
      // A linear search runs for each result row. A rowid that is not found yields null, and that
      // row is skipped.
      const auto at = std::find(rows_.begin(), rows_.end(), row);
      return at == rows_.end() ? nullptr : byRow[int(at - rows_.begin())];
    };
    QSqlQuery query(db_);
    // %5 attaches the judged filter to the search's own WHERE clause, or opens the clause when the
    // search has none. Squared deviations are summed around the mean stored by the steps stage.
    if (!run(query, QStringLiteral("SELECT steps.rowid, TOTAL((\"Actual\" - g_mean) * (\"Actual\" - g_mean)) FROM %1"
                                   " JOIN temp.steps ON %3%2 %5 %4 GROUP BY steps.rowid")
                        .arg(table_, where_, QLatin1String(kStepJoin), QLatin1String(kJudged),
                             where_.isEmpty() ? QStringLiteral("WHERE") : QStringLiteral("AND"))))
      return false;
    while (query.next())
      if (GoNgStepStatistics* s = step(query.value(0).toLongLong())) {
        // Only the deviation, Cp and Cpk are copied, because the steps stage already set the
        // counts, mean and extremes.
        const GoNgStepStatistics figures =
            StepStatistics(s->count, s->mean, query.value(1).toDouble(), s->minimum, s->maximum, s->lowerLimit, s->upperLimit);
        s->standardDeviation = figures.standardDeviation;
        s->cp = figures.cp;
        s->cpk = figures.cpk;
      }
    // This matches HistogramBin: the offset from g_from divided by g_width is truncated to an
    // integer and clamped to 0..bins-1. %6 is filled by the second arg, as it is the lowest marker
    // left.
    if (!run(query, QStringLiteral("SELECT steps.rowid, MIN(%6, MAX(0, CAST((\"Actual\" - g_from) / g_width AS INTEGER))) AS bin,"
                                   " COUNT(*) FROM %1 JOIN temp.steps ON %3%2 %5 %4 GROUP BY steps.rowid, bin")
                        .arg(table_, where_, QLatin1String(kStepJoin), QLatin1String(kJudged),
                             where_.isEmpty() ? QStringLiteral("WHERE") : QStringLiteral("AND"))
                        .arg(kGoNgHistogramBins - 1)))
      return false;
    while (query.next())
      if (GoNgStepStatistics* s = step(query.value(0).toLongLong())) s->histogram.counts[query.value(1).toInt()] += query.value(2).toLongLong();
    return true;
  }

  QString error;

 private:
  // Records the driver's message and returns false, so `step || fail(query)` yields the step's
  // result while keeping the error.
  bool fail(const QSqlQuery& query) {
    error = query.lastError().text();
    return false;
  }
  // Used for statements that hold none of the search's parameters.
  bool exec(QSqlQuery& query, const QString& statement) { return query.exec(statement) || fail(query); }
  // Per value of `group` (an expression over a run's rows): the group, runs, passed runs, units,
  // first-pass units, final-pass units, link-error runs and records.
  bool yields(QSqlQuery& query, const QString& group) {
    // For each run, passed is 1 only when every row passed, and link_error is 1 when any row had
    // one. The unit is the serial prefixed with s, or the run prefixed with #, so a serial never
    // equals a run number. Partitioning by link_error keeps link-error runs out of a unit's first
    // and last run. Example: unit s9 with a failing run and then a passing one gives 2 runs, 1
    // passed, 1 unit, 0 first-pass units and 1 final-pass unit.
    return run(query, QStringLiteral(
                          "WITH runs AS (SELECT \"Run\" AS run, MIN(rowid) AS first, COUNT(*) AS records, %3 AS grp,"
                          "  MIN(CASE WHEN \"Pass\" = 'Pass' THEN 1 ELSE 0 END) AS passed,"
                          "  MAX(CASE WHEN \"Link Error\" = 'Yes' THEN 1 ELSE 0 END) AS link_error,"
                          "  CASE WHEN MAX(COALESCE(\"Serial\", '')) = '' THEN '#' || \"Run\" ELSE 's' || MAX(\"Serial\") END AS unit"
                          "  FROM %1%2 GROUP BY \"Run\"),"
                          " ordered AS (SELECT grp, unit, passed, link_error, records,"
                          "  ROW_NUMBER() OVER (PARTITION BY grp, link_error, unit ORDER BY first) AS from_first,"
                          "  ROW_NUMBER() OVER (PARTITION BY grp, link_error, unit ORDER BY first DESC) AS from_last FROM runs)"
                          " SELECT grp, TOTAL(1 - link_error), TOTAL(CASE WHEN link_error = 0 THEN passed END),"
                          "  COUNT(DISTINCT CASE WHEN link_error = 0 THEN unit END),"
                          "  TOTAL(CASE WHEN link_error = 0 AND from_first = 1 THEN passed END),"
                          "  TOTAL(CASE WHEN link_error = 0 AND from_last = 1 THEN passed END), TOTAL(link_error), TOTAL(records)"
                          " FROM ordered GROUP BY grp ORDER BY grp")
                          .arg(table_, where_, group));
  }
  // Maps the columns to GoNgYield's field order: runs, link-error runs, passed runs, units,
  // first-pass units and final-pass units. TOTAL returns reals, which convert to whole counts.
  static GoNgYield yieldOf(const QSqlQuery& query) {
    return {query.value(1).toLongLong(), query.value(6).toLongLong(), query.value(2).toLongLong(),
            query.value(3).toLongLong(), query.value(4).toLongLong(), query.value(5).toLongLong()};
  }
  // Runs a statement that holds the search's parameters.
  bool run(QSqlQuery& query, const QString& statement) {
    // Forward-only lets the driver step through rows without keeping earlier ones for going back.
    query.setForwardOnly(true);
    if (!query.prepare(statement)) return fail(query);
    // Binds after prepare and before exec, so the search's values fill where_'s placeholders. Each
    // statement here holds where_ once.
    BindGoNgSearch(query, search_);
    return query.exec() || fail(query);
  }

  QSqlDatabase& db_;
  QString table_;
  QString where_;
  const GoNgSearch& search_;
  QVector<qint64> rows_;  // the temporary table's row of each step, in the order of the tables' steps
};

}  // namespace

// Example: minimum 4.8, maximum 5.2 and limits 4.5 and 5.5 span 4.5 to 5.5, with a margin of 0.05,
// giving 4.45 to 5.55. With all values and limits at 0 the margin is 0.5, giving -0.5 to 0.5. At
// least one bin is made.
Histogram HistogramRange(double minimum, double maximum, double lowerLimit, double upperLimit, int bins) {
  Histogram h;
  h.counts = QVector<qint64>(std::max(1, bins), 0);
  const double from = std::min({minimum, lowerLimit, upperLimit}), to = std::max({maximum, lowerLimit, upperLimit});
  // Some room around the extremes, and a width even when every value and limit is equal.
  const double margin = to > from ? (to - from) * 0.05 : std::max(std::abs(from) * 0.05, 0.5);
  h.from = from - margin;
  h.to = to + margin;
  return h;
}

int HistogramBin(const Histogram& histogram, double value) {
  const int bins = int(histogram.counts.size());
  // Truncation and the clamp put values below the range in bin 0 and values above it in the last
  // bin. With -0.5 to 0.5 in 20 bins, 0.12 gives 12.4 and so bin 12.
  return std::clamp(int((value - histogram.from) / ((histogram.to - histogram.from) / bins)), 0, bins - 1);
}

GoNgStepStatistics StepStatistics(qint64 count, double mean, double squares, double minimum, double maximum,
                                  double lowerLimit, double upperLimit) {
  GoNgStepStatistics s;
  s.lowerLimit = lowerLimit;
  s.upperLimit = upperLimit;
  s.count = count;
  // With no values only the limits and count are set. With one value there is no spread.
  if (count == 0) return s;
  s.mean = mean;
  s.minimum = minimum;
  s.maximum = maximum;
  if (count < 2) return s;
  // This is the sample deviation over count - 1. A negative sum of squares is taken as 0.
  s.standardDeviation = std::sqrt(std::max(0.0, squares) / double(count - 1));
  // Example: limits 4.5 and 5.5, mean 5.1 and deviation 0.1 give Cp 1/0.6 ≈ 1.67 and Cpk min(0.4,
  // 0.6)/0.3 ≈ 1.33.
  if (s.standardDeviation > 0 && lowerLimit <= upperLimit) {
    s.cp = (upperLimit - lowerLimit) / (6 * s.standardDeviation);
    s.cpk = std::min(upperLimit - s.mean, s.mean - lowerLimit) / (3 * s.standardDeviation);
  }
  return s;
}

bool SummarizeGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search,
                          GoNgSummary& summary, QString& error, const std::function<bool(int stage, int stages)>& progress) {
  RecordsDatabase database;
  if (!OpenGoNgTable(folder, recorderName, database, error)) return false;
  summary = {};
  // The summarizer keeps references to `search` and the database handle, which both outlive it
  // here.
  Summarizer summarizer(database.db(), recorderName, search);
  constexpr int kStages = 5;
  // The order matters: steps builds summary.tables and temp.steps, which tableStations and spreads
  // both need.
  const std::function<bool()> stages[kStages] = {
      [&] { return summarizer.population(summary.population); },
      [&] { return summarizer.yield(summary.yield, summary.stations); },
      [&] { return summarizer.steps(summary.tables); },
      [&] { return summarizer.tableStations(summary.tables); },
      [&] { return summarizer.spreads(summary.tables); },
  };
  for (int stage = 0; stage < kStages; ++stage) {
    if (!stages[stage]()) {
      error = summarizer.error;
      return false;
    }
    // Progress is asked after each stage. A false answer cancels even after the last stage, and
    // whatever summary was already filled stays as it is.
    if (progress && !progress(stage + 1, kStages)) {
      error = QStringLiteral("Cancelled.");
      return false;
    }
  }
  return true;
}

}  // namespace veldar
