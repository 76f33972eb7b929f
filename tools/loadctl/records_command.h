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

// The GO/NG records store; null with the reason in `error`.
std::unique_ptr<veldar::GoNgStore> OpenGoNgRecords(const Options& options, QString& error);
// "records pending: N" on stderr when runs wait in the outbox.
void SayPending(veldar::GoNgStore& store);

// Exit status 0 when nothing waits (after the upload), 1 otherwise.
int RecordsCommand(const Options& options, std::FILE* out);

}  // namespace loadctl
