// A simulated load on COM1 inside the test process, polled by the headless poll engine with its
// real timers: the ground on which the feature controllers' tests run their procedures.
#pragma once

#include "app/core/headless_poll.h"
#include "tests/app/core/in_process_load.h"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

namespace veldar::testing {

// The test process's application object, made on first use.
QCoreApplication& TestApplication();

class HeadlessRig {
 public:
  // A load of `model` on COM1, connected; polling starts with Start.
  explicit HeadlessRig(const std::string& model = "VL150");
  ~HeadlessRig();

  // Starts polling and waits until the load is identified and the first readings arrived.
  // False when that did not happen within the deadline.
  bool Start();
  // Processes events until `done`; false when it did not come within `ms` milliseconds.
  bool WaitFor(const std::function<bool()>& done, int ms = 20000);

  InProcessLoads& loads() { return loads_; }
  loadsim::LoadState& load() { return loads_.load(1); }
  HeadlessPoll& poll() { return *poll_; }
  PollEngine& engine() { return poll_->engine(); }
  // Every request code the load received, oldest first, and those after position `from`.
  const std::vector<int>& requests() const { return loads_.requests(1); }
  std::vector<int> requestsSince(std::size_t from) const;

 private:
  InProcessLoads loads_;
  std::unique_ptr<HeadlessPoll> poll_;
};

}  // namespace veldar::testing
