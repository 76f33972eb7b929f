// The polling options Config.dat has no field for: fast framing of the link and fast polling with
// its minimum spacing. They live in their own INI file beside Config.dat ("Options.ini"), so that
// Config.dat keeps the layout other tools read.
#pragma once

#include <QString>

namespace veldar {

inline constexpr int kDefaultMinimumSpacingMs = 10;
inline constexpr int kMaximumMinimumSpacingMs = 1000;

struct PollOptions {
  // The link ends a reply as soon as a whole frame with a valid checksum arrived.
  bool fastFraming = false;
  // The next step goes out once the answer has been handled, not at the next poll tick, and no
  // sooner than `minimumSpacingMs` after the previous send.
  bool fastPolling = false;
  int minimumSpacingMs = kDefaultMinimumSpacingMs;

  friend bool operator==(const PollOptions&, const PollOptions&) = default;
};

// The options file's name in the program directory.
QString PollOptionsFileName();

// The options stored in `path`; the defaults for a missing file or key, the spacing clamped into
// 0..kMaximumMinimumSpacingMs.
PollOptions ReadPollOptions(const QString& path);
// Stores `options` in `path` (written to a temporary file and renamed into place). False when the
// file could not be written.
bool WritePollOptions(const QString& path, const PollOptions& options);

}  // namespace veldar
