// Which reply answers which request. The load answers a read with a reply of the read's own code
// and a setting with the status reply; it refuses any request with a status reply carrying an
// error. A reply that came late, after a newer request went out, can so be told from the answer to
// the newer one whenever their codes (or, for a read, the status) differ.
#pragma once

#include <cstdint>

namespace loadlink {

// Whether the load answers `command` with a reply of its own code (a read) rather than a status.
bool IsReadRequest(int command);
// The reply code that answers `command` when the load takes it: its own for a read, else the
// status reply's.
int AnswerCodeOf(int command);
// Whether a reply with `replyCode` (and, for a status reply, `status`) answers `command`: the
// read's own reply or a refusal of it; any status reply for a setting.
bool AnswersRequest(int command, int replyCode, std::uint8_t status);

}  // namespace loadlink
