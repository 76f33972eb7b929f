// loadctl's records: the store the command line, the environment or the options file names, and
// `records sync` / `records status`, which upload the outbox's waiting runs or count them.
#pragma once

#include "app/gong/gong_store.h"
#include "tools/loadctl/options.h"

#include <cstdio>
#include <memory>

namespace loadctl {

inline constexpr char kRecordsUsage[] =
    "          records sync | records status   (the runs waiting for the records server) |\n";

// The records URL in force: --records, else the environment, else the options file.
QString RecordsUrl(const Options& options);
// The GO/NG records store, whose outbox holds the battery runs too; null with the reason in `error`.
std::unique_ptr<veldar::GoNgStore> OpenGoNgRecords(const Options& options, QString& error);
// Uploads the runs that wait in the outbox and says on stderr how many still wait; nothing without
// a records server.
void UploadWaitingRuns(const Options& options);
// "records pending: N" on stderr when runs wait in the outbox.
void SayPending(veldar::GoNgStore& store);

// Exit status 0 when nothing waits (after the upload), 1 otherwise.
int RecordsCommand(const Options& options, std::FILE* out);

}  // namespace loadctl
