// The poll engine driving real loads for loadctl's automatic procedures (sweeps, list programs,
// GO/NG tables, battery tests): the link control opened as the options say, its answers brought
// onto the Qt event loop, and the engine running headless over it, exactly as in the window.
// A QCoreApplication must exist.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "app/core/headless_poll.h"
#include "app/core/tavrix_link.h"
#include "tools/loadctl/options.h"

namespace loadctl {

class PollHost {
 public:
  enum class Outcome {
    Done,     // the condition became true
    Stopped,  // a stop signal (stop_signals.h)
    Refused,  // the load refused a request
    LinkLost  // no answer for the engine's watchdog time
  };

  // Opens the link and reads the model table (and Config.dat when present) from the program
  // directory. Throws LinkError when a port cannot be opened or the model table cannot be read.
  explicit PollHost(const Options& options);
  ~PollHost();

  veldar::PollEngine& engine() { return poll_->engine(); }
  veldar::HeadlessPoll& poll() { return *poll_; }

  // Starts polling and waits until the load is identified and its limits are set. Throws LinkError
  // when it does not answer, its model is not in the table, or a stop is requested meanwhile.
  void Connect();
  // Processes events until `done` returns true (checked after every event batch), a stop is
  // requested (stop_signals.h), the load refuses a request, or the link is lost.
  Outcome RunUntil(const std::function<bool()>& done);
  // Processes events until `done` returns true or `timeoutMs` have passed, stop requests
  // notwithstanding; returns done().
  bool Await(const std::function<bool()>& done, int timeoutMs);

  // Whether the load has answered anything since polling started.
  bool loadAnswered() const;

 private:
  QObject context_;
  std::unique_ptr<veldar::TavrixLink> link_;
  std::unique_ptr<veldar::HeadlessPoll> poll_;
  double timeoutSeconds_;
};

// The model table of the program directory (required: the limits sent after identification come
// from it); throws LinkError when it cannot be read.
veldar::TLoadTypeInfo ReadModelTable();
// Config.dat of the program directory, which only lends its maxima, or the default configuration;
// the port as the options name it.
veldar::ConfigFile ReadConfigOrDefault(const Options& options);

// A message for an outcome other than Done, to print before exiting with status 1.
const char* OutcomeMessage(PollHost::Outcome outcome);

}  // namespace loadctl
