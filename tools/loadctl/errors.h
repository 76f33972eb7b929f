// The two kinds of failure loadctl reports: a wrong command line and a failed exchange.
#pragma once

#include <stdexcept>

namespace loadctl {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LinkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace loadctl
