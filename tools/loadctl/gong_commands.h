// loadctl's GO/NG commands: running a table on the load, and the records' export and report,
// which need no load.
#pragma once

#include <cstdio>

namespace loadctl {

// Whether the command line is `[--data-dir DIR] gong export|report ...`, served without a load.
bool IsGoNgRecordsCommand(int argc, char** argv);
// `gong export NAME --format csv|xlsx|txt --out FILE` or `gong report NAME --out FILE.pdf`: the
// exit status (0 done, 1 failed, 2 usage).
int GoNgRecordsMain(int argc, char** argv, std::FILE* out);

}  // namespace loadctl
