/*
 * Resolves where runs are recorded and runs `records sync` and `records status`. RecordsUrl sets
 * the program directory from --data-dir before choosing, so the options file comes from that
 * folder. OpenGoNgRecords opens the store at that URL. UploadWaitingRuns and RecordsCommand upload
 * the outbox's waiting runs and report how many still wait.
 */
#include "tools/loadctl/records_command.h"

#include "app/battery/battery_upload.h"
#include "app/core/poll_options.h"
#include "app/core/program_directory.h"
#include "app/records/records_location.h"
#include "tools/loadctl/errors.h"

namespace loadctl {

QString RecordsUrl(const Options& options) {
  if (!options.dataDir.empty()) veldar::SetProgramDirectory(QString::fromStdString(options.dataDir));
  return veldar::ChooseRecordsUrl(QString::fromStdString(options.records), veldar::ProgramFile(veldar::PollOptionsFileName()));
}

std::unique_ptr<veldar::GoNgStore> OpenGoNgRecords(const Options& options, QString& error) {
  const QString url = RecordsUrl(options);
  // Upload of battery runs is registered only when the URL names a PostgreSQL server.
  if (veldar::IsPgUrl(url)) veldar::RegisterBatteryUpload();
  return veldar::OpenGoNgStore(url, veldar::ProgramDirectory(), true, error);
}

void UploadWaitingRuns(const Options& options) {
  // Without a server URL, nothing is opened and nothing is printed.
  if (!veldar::IsPgUrl(RecordsUrl(options))) return;
  QString error;
  const std::unique_ptr<veldar::GoNgStore> store = OpenGoNgRecords(options, error);
  // Sync runs only when runs wait. Errors from opening or from sync are both printed below.
  if (store && store->pendingRuns() > 0) store->sync(error);
  if (!error.isEmpty()) std::fprintf(stderr, "loadctl: %s\n", qPrintable(error));
  if (store) SayPending(*store);
}

void SayPending(veldar::GoNgStore& store) {
  if (const qint64 pending = store.pendingRuns(); pending > 0)
    std::fprintf(stderr, "loadctl: records pending: %lld run(s) wait for the records server\n",
                 static_cast<long long>(pending));
}

int RecordsCommand(const Options& options, std::FILE* out) {
  // Exactly one argument is needed; any other count leaves the verb empty, and the check below
  // rejects it.
  const std::string verb = options.arguments.size() == 1 ? options.arguments.front() : "";
  if (verb != "sync" && verb != "status") throw UsageError(std::string("usage:\n") + kRecordsUsage);
  QString error;
  const std::unique_ptr<veldar::GoNgStore> store = OpenGoNgRecords(options, error);
  if (!store) {
    std::fprintf(stderr, "loadctl: %s\n", qPrintable(error));
    return 1;
  }
  // The uploaded count is before minus after: 5 before and 2 after print "uploaded: 3" and exit
  // with 1.
  const qint64 before = store->pendingRuns();
  if (verb == "sync" && !store->sync(error)) std::fprintf(stderr, "loadctl: %s\n", qPrintable(error));
  const qint64 after = store->pendingRuns();
  if (verb == "sync") std::fprintf(out, "uploaded: %lld\n", static_cast<long long>(before - after));
  std::fprintf(out, "pending: %lld\n", static_cast<long long>(after));
  return after == 0 ? 0 : 1;
}

}  // namespace loadctl
