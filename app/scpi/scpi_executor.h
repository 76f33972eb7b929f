// Carries out the remote-control commands on the load through the poll engine, one line at a time:
// every setting goes out as a poll batch like the window's own controls, passes the setpoint check
// first, and is done once the load has answered it and the readings after it; queries answer from
// the load's decoded answers. MEASure? waits for a reading requested after the query arrived,
// FETCh? gives the latest. While a procedure holds the run lock-out, settings are refused with
// -221 and queries still answer. A query that cannot be answered (no link, a refusal, an error in
// the query itself) answers 9.91E+37, the standard's "not a number", so that a client never waits
// in vain; the error is in the client's queue.
#pragma once

#include "app/core/poll_engine.h"
#include "app/scpi/scpi_parser.h"
#include "app/scpi/scpi_session.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veldar::scpi {

// The reply of a query that has no value.
inline constexpr const char* kNotANumber = "9.91E+37";

// Bits of STATus:QUEStionable:CONDition?.
namespace questionable {
inline constexpr int kOverVoltage = 1 << 0;
inline constexpr int kOverCurrent = 1 << 1;
inline constexpr int kOverPower = 1 << 3;
inline constexpr int kOverTemperature = 1 << 4;
inline constexpr int kReverseVoltage = 1 << 9;
inline constexpr int kUnregulated = 1 << 10;
}  // namespace questionable
int QuestionableCondition(const LoadLamps& lamps);

class Executor : public QObject {
  Q_OBJECT
 public:
  // How long a command may wait for the load's answers before it fails with -240.
  static constexpr int kLoadAnswerMs = 5000;

  // `version` is the program's, for *IDN? and SYSTem:VERSion?.
  Executor(PollEngine& engine, QString version, QObject* parent = nullptr);

  // Runs one line for `session`. `done` gets the reply (the answers of its queries joined by ';',
  // without the line end; empty when it held no query) once every command has been carried out.
  // Lines run one at a time: Run is not called again before `done`.
  void Run(std::shared_ptr<Session> session, const std::string& line, std::function<void(const std::string&)> done);
  bool busy() const { return static_cast<bool>(done_); }
  // Drops the line that runs, if any, without its reply; the load's answers to what it sent are
  // ignored. For a host that stops serving.
  void Abandon();

  // Every readings answer the host shows.
  void ReadingsArrived(const LoadReadings& readings);

 private:
  // What a command waits for.
  struct Wait {
    quint64 token = 0;
    int pendingAnswers = 0;          // settings (or the bar code) the load has still to answer
    bool freshReading = false;       // MEASure: a reading requested after `sendsBefore`
    std::uint64_t sendsBefore = 0;
    std::function<std::string()> answer;  // a query's reply once the wait is over
    bool query = false;
    bool retry = false;  // the command runs again once the wait is over
  };

  void next();
  // Carries out one command; false when it waits for the load.
  bool execute(const Command& command);
  bool executeQuery(const Command& command);
  bool executeSetting(const Command& command);
  // Sends `batch` and waits until the load has answered the steps in `settings` and a reading
  // after them; refusals end the wait with their error.
  bool awaitBatch(PollBatch batch, std::initializer_list<int> settings, std::function<std::string()> answer = {});
  bool awaitFreshReading(std::function<std::string()> answer);
  // A query that needs the readings before any have come: it runs again after the first.
  bool awaitFirstReading();
  // A setting cannot go out: the run lock-out, or no link. True (with the error queued) when so.
  bool settingBlocked();
  bool linkMissing(const Command& command);
  void answered(quint64 token);
  void refused(quint64 token, std::uint8_t status);
  void endWait(int error, const std::string& detail);
  void timedOut();

  bool setSetpoint(int mode, const Command& command);
  bool setMaximum(int mode, const Command& command);
  bool setSwitch(const Command& command, const std::function<PollBatch(bool)>& batch);
  bool querySetpoint(int mode, const Command& command);
  bool queryMaximum(int mode, const Command& command);
  // The value of a setting's one parameter: a number in `unit` (or none) or MIN/MAX between
  // `minimum` and `maximum`; empty with the error queued when it is none of these.
  std::optional<double> valueParameter(const Command& command, Unit unit, double minimum, double maximum);
  std::optional<bool> booleanParameter(const Command& command);
  bool noParameters(const Command& command);
  std::string identity() const;
  double maximumOf(int mode) const;
  void reply(const std::string& text) { replies_.push_back(text); }
  void fail(int error, const std::string& detail = {});

  PollEngine& engine_;
  QString version_;
  std::shared_ptr<Session> session_;
  ParsedLine parsed_;
  std::size_t index_ = 0;
  std::vector<std::string> replies_;
  std::function<void(const std::string&)> done_;
  std::optional<Wait> wait_;
  quint64 nextToken_ = 0;
  QTimer waitTimer_;
  std::optional<LoadReadings> readings_;
  std::string barCode_;
  // The maxima of current and power a client set, which the load now enforces.
  std::array<std::optional<double>, 4> maxima_{};
};

}  // namespace veldar::scpi
