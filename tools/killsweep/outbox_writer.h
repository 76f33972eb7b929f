// The upload of a station's records outbox to a PostgreSQL server, as a writer of the kill sweep:
// the server is a private cluster the sweep starts for itself.
#pragma once

#include "tools/killsweep/writers.h"

namespace killsweep {

Writer OutboxUploadWriter();

}  // namespace killsweep
