/*
 * Runs one parsed command line at a time against the poll engine. Run resets the state, and next
 * walks the commands until one has to wait for the load. A wait is keyed by a token and ends
 * through the batch callbacks, ReadingsArrived or the timer, all of which lead to endWait, which
 * queues next again. Query answers collect in replies_ and are joined with ';' once the line is
 * over, while errors go to the session's queue.
 */
#include "app/scpi/scpi_executor.h"

#include "app/core/config_record.h"
#include "app/core/load_batches.h"
#include "app/core/mode_rules.h"
#include "app/core/setpoint_check.h"
#include "app/core/text_helpers.h"

#include <cmath>

namespace veldar::scpi {

namespace {

// Status bytes with which the load refuses a setting; refused turns them into -222 and -200, and
// any other byte into -221.
constexpr std::uint8_t kOutOfRange = 0xA0;
constexpr std::uint8_t kInvalidCommand = 0xB0;

// Word pairs in the order of the engine's mode indices, short form first; the short form is also
// FUNCtion?'s reply, so mode index 1 answers VOLT.
const char* const kModeWords[kModeCount][2] = {{"CURR", "CURRENT"}, {"VOLT", "VOLTAGE"}, {"POW", "POWER"},
                                               {"RES", "RESISTANCE"}};
// The unit a value's suffix must carry for each mode, in the same order.
constexpr Unit kModeUnits[kModeCount] = {Unit::Amp, Unit::Volt, Unit::Watt, Unit::Ohm};

// A NaN or infinite value answers the not-a-number reply instead of a decimal.
std::string Number(double value) { return std::isfinite(value) ? FormatDecimal(value).toStdString() : kNotANumber; }

bool IsWord(const Parameter& parameter, const char* shortForm, const char* longForm) {
  return parameter.kind == Parameter::Kind::Word && (parameter.text == shortForm || parameter.text == longForm);
}

// The mode a setpoint or measurement command is about.
int ModeOf(CommandId id) {
  switch (id) {
    case CommandId::Voltage: case CommandId::MeasureVoltage: case CommandId::FetchVoltage: return kModeCv;
    case CommandId::Power: case CommandId::PowerProtection: case CommandId::MeasurePower: case CommandId::FetchPower:
      return kModeCw;
    case CommandId::Resistance: case CommandId::MeasureResistance: case CommandId::FetchResistance: return kModeCr;
    // Every other id, the current and current-protection commands among them, is about constant
    // current.
    default: return kModeCc;
  }
}

double MeasuredValue(int mode, const Reading& reading) {
  switch (mode) {
    case kModeCv: return reading.volts;
    case kModeCw: return reading.watts;
    case kModeCr: return ResistanceOf(reading);
    default: return reading.amps;
  }
}

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

// Each lit protection lamp sets its bit; OV and OP lit give 1 + 8 = 9.
int QuestionableCondition(const LoadLamps& lamps) {
  int bits = 0;
  if (lamps.isLit(Lamp::OV)) bits |= questionable::kOverVoltage;
  if (lamps.isLit(Lamp::OC)) bits |= questionable::kOverCurrent;
  if (lamps.isLit(Lamp::OP)) bits |= questionable::kOverPower;
  if (lamps.isLit(Lamp::OT)) bits |= questionable::kOverTemperature;
  if (lamps.isLit(Lamp::RV)) bits |= questionable::kReverseVoltage;
  if (lamps.isLit(Lamp::Unreg)) bits |= questionable::kUnregulated;
  return bits;
}

Executor::Executor(PollEngine& engine, QString version, QObject* parent)
    : QObject(parent), engine_(engine), version_(std::move(version)) {
  // One shot per wait: each await starts it, and its timeout ends whatever wait is current with
  // -240.
  waitTimer_.setSingleShot(true);
  connect(&waitTimer_, &QTimer::timeout, this, &Executor::timedOut);
}

void Executor::Run(std::shared_ptr<Session> session, const std::string& line,
                   std::function<void(const std::string&)> done) {
  session_ = std::move(session);
  parsed_ = ParseLine(line);
  index_ = 0;
  replies_.clear();
  done_ = std::move(done);
  next();
}

// With done_ cleared, a next already queued by endWait returns at once. With wait_ gone, late
// answers, refusals and timeouts find nothing to end.
void Executor::Abandon() {
  waitTimer_.stop();
  wait_.reset();
  parsed_ = {};
  index_ = 0;
  replies_.clear();
  session_.reset();
  done_ = nullptr;
}

void Executor::next() {
  if (!done_) return;  // abandoned
  // The index moves on before the command runs, so a resumed line continues after the command that
  // waited; awaitFirstReading steps it back to repeat one.
  while (index_ < parsed_.commands.size()) {
    if (!execute(parsed_.commands[index_++])) return;
  }
  // A parse error is queued after the commands before it have run, and a query in error adds its
  // not-a-number reply last.
  if (parsed_.error != 0) {
    fail(parsed_.error, parsed_.detail);
    if (parsed_.errorInQuery) reply(kNotANumber);
  }
  std::string joined;
  for (const std::string& text : replies_) joined += (joined.empty() ? "" : ";") + text;
  replies_.clear();
  session_.reset();
  // Cleared before the call: `done` may run the next line at once.
  auto done = std::move(done_);
  done_ = nullptr;
  done(joined);
}

void Executor::fail(int error, const std::string& detail) { session_->Fail(error, detail); }

// Every readings set is kept for FETCh? and later queries. A wait ends only once all its settings
// are answered and, for a read-only wait, once the engine's send count has passed sendsBefore.
void Executor::ReadingsArrived(const LoadReadings& readings) {
  readings_ = readings;
  if (!wait_ || wait_->pendingAnswers > 0) return;
  if (wait_->freshReading && engine_.sends() <= wait_->sendsBefore) return;
  endWait(0, {});
}

bool Executor::execute(const Command& command) {
  return command.query ? executeQuery(command) : executeSetting(command);
}

// A query refused here still replies, so every query in a line has its answer.
bool Executor::noParameters(const Command& command) {
  if (command.parameters.empty()) return true;
  fail(error::kParameterNotAllowed, command.header);
  if (command.query) reply(kNotANumber);
  return false;
}

// True when the link is down, with -240 queued and, for a query, the not-a-number reply given.
bool Executor::linkMissing(const Command& command) {
  if (engine_.linkUp()) return false;
  fail(error::kHardware, "no answer from the load");
  if (command.query) reply(kNotANumber);
  return true;
}

bool Executor::executeQuery(const Command& command) {
  using C = CommandId;
  const C id = command.id;
  // Only the setpoint and protection queries take a parameter (MIN or MAX). Any other query with
  // parameters is answered -108 and the line goes on, since true is returned.
  if (id != C::Current && id != C::Voltage && id != C::Power && id != C::Resistance && id != C::CurrentProtection &&
      id != C::PowerProtection && !noParameters(command))
    return true;
  switch (id) {
    case C::Identify:
      // The bar code is read from the load once and cached; with no link, linkMissing has already
      // answered, so nothing more is added.
      if (!barCode_.empty() || linkMissing(command)) {
        if (!barCode_.empty()) reply(identity());
        return true;
      }
      return awaitBatch(BarCodeBatch(engine_.modeIndex(), [this](const std::string& code) { barCode_ = code; }), {0},
                        [this] { return identity(); });
    case C::EventStatus:
      // Reading *ESR? clears the event status, as the standard has it.
      reply(std::to_string(session_->eventStatus));
      session_->eventStatus = 0;
      return true;
    case C::EventStatusEnable: reply(std::to_string(session_->eventEnable)); return true;
    case C::StatusByte: reply(std::to_string(session_->StatusByte())); return true;
    case C::OperationComplete: reply("1"); return true;  // every command before it is done
    // *TST? answers 0 when the link is up and 1 when it is not.
    case C::SelfTest: reply(Flag(!engine_.linkUp())); return true;
    case C::SystemError: reply(session_->errors.Pop()); return true;
    case C::SystemErrorCount: reply(std::to_string(session_->errors.size())); return true;
    case C::SystemVersion: reply("1999.0"); return true;
    default: break;
  }
  // The queries below need the link and at least one readings set.
  if (linkMissing(command)) return true;
  if (!readings_) return awaitFirstReading();
  const LoadLamps& lamps = readings_->lamps;
  switch (id) {
    case C::SystemSense: reply(Flag(lamps.remoteSense)); return true;
    // Locked means local keys are off, hence the inversion.
    case C::SystemKeyLock: reply(Flag(!lamps.localKeys)); return true;
    case C::Function: reply(kModeWords[engine_.modeIndex()][0]); return true;
    case C::Current: case C::Voltage: case C::Power: case C::Resistance: return querySetpoint(ModeOf(id), command);
    case C::CurrentProtection: case C::PowerProtection: return queryMaximum(ModeOf(id), command);
    case C::Input: reply(Flag(lamps.inputOn)); return true;
    case C::InputShort: reply(Flag(engine_.panel().shorted())); return true;
    case C::MeasureVoltage: case C::MeasureCurrent: case C::MeasurePower: case C::MeasureResistance: {
      const int mode = ModeOf(id);
      return awaitFreshReading([this, mode] { return Number(MeasuredValue(mode, readings_->reading)); });
    }
    case C::FetchVoltage: case C::FetchCurrent: case C::FetchPower: case C::FetchResistance:
      reply(Number(MeasuredValue(ModeOf(id), readings_->reading)));
      return true;
    case C::QuestionableCondition: reply(std::to_string(QuestionableCondition(lamps))); return true;
    default: fail(error::kUndefinedHeader, command.header); reply(kNotANumber); return true;
  }
}

bool Executor::executeSetting(const Command& command) {
  using C = CommandId;
  const C id = command.id;
  // The status commands come first because they never touch the load and so work under the
  // lock-out or without a link.
  switch (id) {
    case C::ClearStatus:
      if (!noParameters(command)) return true;
      session_->errors.Clear();
      session_->eventStatus = 0;
      return true;
    case C::EventStatusEnable:
      // The mask goes through the unitless range check, so 256 fails with -222 and 12.6 is rounded
      // to 13.
      if (auto mask = valueParameter(command, Unit::None, 0, 255)) session_->eventEnable = std::uint8_t(std::lround(*mask));
      return true;
    case C::OperationComplete:
      if (noParameters(command)) session_->eventStatus |= esr::kOperationComplete;
      return true;
    case C::Wait: noParameters(command); return true;  // commands run in order: nothing to wait for
    default: break;
  }
  if (settingBlocked()) return true;
  const int mode = engine_.modeIndex();
  switch (id) {
    case C::Reset:
      if (!noParameters(command)) return true;
      // Waits for steps 0 to 3, and hands the batch a callback that clears the panel's short flag.
      return awaitBatch(ResetBatch([this] { engine_.panel().setShorted(false); }), {0, 1, 2, 3});
    case C::SystemRemote: case C::SystemLocal:
      if (!noParameters(command)) return true;
      return awaitBatch(ControlWithReadBackBatch(id == C::SystemRemote, mode), {0});
    case C::Function: {
      // FUNCtion takes exactly one word; FUNC VOLTAGE matches mode 1 and installs its read-back
      // batch.
      if (command.parameters.size() != 1) {
        fail(command.parameters.empty() ? error::kMissingParameter : error::kParameterNotAllowed, command.header);
        return true;
      }
      for (int m = 0; m < kModeCount; ++m)
        if (IsWord(command.parameters[0], kModeWords[m][0], kModeWords[m][1])) return awaitBatch(ModeReadBackBatch(m), {0});
      fail(error::kInvalidCharacterData, command.parameters[0].text);
      return true;
    }
    case C::Current: case C::Voltage: case C::Power: case C::Resistance: return setSetpoint(ModeOf(id), command);
    case C::CurrentProtection: case C::PowerProtection: return setMaximum(ModeOf(id), command);
    case C::Input: return setSwitch(command, [mode](bool on) { return InputBatch(mode, on); });
    case C::InputShort:
      return setSwitch(command, [this, mode](bool on) {
        return ShortBatch(mode, on, [this, on] { engine_.panel().setShorted(on); });
      });
    case C::SystemSense: return setSwitch(command, [mode](bool on) { return RemoteSenseBatch(mode, on); });
    // The parameter means locked, so the batch gets its inverse, the local-keys state.
    case C::SystemKeyLock: return setSwitch(command, [mode](bool locked) { return LocalKeyBatch(mode, !locked); });
    default: fail(error::kUndefinedHeader, command.header); return true;
  }
}

bool Executor::settingBlocked() {
  // The lock-out is checked before the link, so a locked load with no link reports -221.
  if (engine_.lockout().locked()) {
    fail(error::kSettingsConflict, engine_.lockout().refusal().toStdString());
    return true;
  }
  if (engine_.linkUp()) return false;
  fail(error::kHardware, "no answer from the load");
  return true;
}

std::optional<double> Executor::valueParameter(const Command& command, Unit unit, double minimum, double maximum) {
  if (command.parameters.size() != 1) {
    fail(command.parameters.empty() ? error::kMissingParameter : error::kParameterNotAllowed, command.header);
    return std::nullopt;
  }
  const Parameter& parameter = command.parameters[0];
  // MIN and MAX are matched before the kind check, so they never fail as words.
  if (IsWord(parameter, "MIN", "MINIMUM")) return minimum;
  if (IsWord(parameter, "MAX", "MAXIMUM")) return maximum;
  if (parameter.kind != Parameter::Kind::Number) {
    fail(parameter.kind == Parameter::Kind::Word ? error::kInvalidCharacterData : error::kDataType, parameter.text);
    return std::nullopt;
  }
  if (parameter.unit != Unit::None && parameter.unit != unit) {
    fail(error::kInvalidSuffix, command.header);
    return std::nullopt;
  }
  // The range is checked here only for unitless values such as the *ESE mask; setSetpoint and
  // setMaximum check their own. The negated form also rejects NaN.
  if (unit == Unit::None && !(parameter.number >= minimum && parameter.number <= maximum)) {
    fail(error::kDataOutOfRange, command.header);
    return std::nullopt;
  }
  return parameter.number;
}

std::optional<bool> Executor::booleanParameter(const Command& command) {
  if (command.parameters.size() != 1) {
    fail(command.parameters.empty() ? error::kMissingParameter : error::kParameterNotAllowed, command.header);
    return std::nullopt;
  }
  const Parameter& parameter = command.parameters[0];
  // ON/OFF or a plain 0/1 are accepted; 2 fails with -222 and any other word with -141.
  if (IsWord(parameter, "ON", "ON")) return true;
  if (IsWord(parameter, "OFF", "OFF")) return false;
  if (parameter.kind == Parameter::Kind::Number && parameter.unit == Unit::None &&
      (parameter.number == 0 || parameter.number == 1))
    return parameter.number == 1;
  fail(parameter.kind == Parameter::Kind::Number ? error::kDataOutOfRange : error::kInvalidCharacterData,
       command.header);
  return std::nullopt;
}

bool Executor::setSwitch(const Command& command, const std::function<PollBatch(bool)>& batch) {
  const std::optional<bool> on = booleanParameter(command);
  // A bad parameter returns true, so the line goes on past it with the error queued.
  return !on || awaitBatch(batch(*on), {0});
}

bool Executor::setSetpoint(int mode, const Command& command) {
  // The range comes from the model and the configuration, and MIN/MAX select its ends before the
  // engine's own setpoint check.
  const SetpointRange range = SetpointRangeOf(mode, engine_.panel().model(), engine_.config().record);
  const std::optional<double> value = valueParameter(command, kModeUnits[mode], range.minimum, range.maximum);
  if (!value) return true;
  if (const QString problem = engine_.checkSetpoint(mode, *value); !problem.isEmpty()) {
    fail(error::kDataOutOfRange, problem.toStdString());
    return true;
  }
  return awaitBatch(SetpointBatch(mode, *value), {0});
}

double Executor::maximumOf(int mode) const {
  // The maximum the load last accepted from a client wins; until then it is the configured maximum
  // step bounded by the model's rating.
  if (maxima_[mode]) return *maxima_[mode];
  const TLoadType& model = engine_.panel().model();
  return MaximumToSend(engine_.config().record.step(mode, StepKind::Maximum),
                       mode == kModeCw ? model.maxPower : model.maxCurrent);
}

bool Executor::setMaximum(int mode, const Command& command) {
  const TLoadType& model = engine_.panel().model();
  const double rating = mode == kModeCw ? model.maxPower : model.maxCurrent;
  const std::optional<double> value = valueParameter(command, kModeUnits[mode], ModelMinimum(mode, model), rating);
  if (!value) return true;
  // Zero passes valueParameter when the model minimum is zero, but it is refused here: the maximum
  // must be above zero.
  if (!(*value > 0 && *value <= rating)) {
    fail(error::kDataOutOfRange, Number(*value) + " is outside 0 to " + Number(rating));
    return true;
  }
  PollBatch batch = MaximumBatch(mode, *value, engine_.modeIndex());
  // Set before awaitBatch wraps step 0's accepted callback, which keeps it and runs it first, so
  // the maximum is recorded only if the load accepts it.
  batch.front().accepted = [this, mode, value] { maxima_[mode] = *value; };
  return awaitBatch(std::move(batch), {0});
}

bool Executor::querySetpoint(int mode, const Command& command) {
  // More than one parameter goes to noParameters, which queues -108 and replies not-a-number.
  if (command.parameters.size() > 1) return noParameters(command);
  if (command.parameters.size() == 1) {
    const SetpointRange range = SetpointRangeOf(mode, engine_.panel().model(), engine_.config().record);
    const Parameter& parameter = command.parameters[0];
    if (IsWord(parameter, "MIN", "MINIMUM")) reply(Number(range.minimum));
    else if (IsWord(parameter, "MAX", "MAXIMUM")) reply(Number(range.maximum));
    else {
      fail(error::kInvalidCharacterData, command.header);
      reply(kNotANumber);
    }
    return true;
  }
  const auto setpoint = [this, mode] {
    const std::optional<double> value = engine_.panel().setpoint(mode);
    return value ? Number(*value) : std::string(kNotANumber);
  };
  if (engine_.panel().setpoint(mode)) {
    reply(setpoint());
    return true;
  }
  // Not read back yet (a mode the load has not been in): the load is asked.
  return awaitBatch(ReadingsBatch(mode), {}, setpoint);
}

bool Executor::queryMaximum(int mode, const Command& command) {
  // No parameter answers the maximum in force, while MIN and MAX answer the model's bounds.
  if (command.parameters.size() > 1) return noParameters(command);
  const TLoadType& model = engine_.panel().model();
  if (command.parameters.empty()) reply(Number(maximumOf(mode)));
  else if (IsWord(command.parameters[0], "MIN", "MINIMUM")) reply(Number(ModelMinimum(mode, model)));
  else if (IsWord(command.parameters[0], "MAX", "MAXIMUM")) reply(Number(mode == kModeCw ? model.maxPower : model.maxCurrent));
  else {
    fail(error::kInvalidCharacterData, command.header);
    reply(kNotANumber);
  }
  return true;
}

std::string Executor::identity() const {
  // Separators and control characters become spaces, so each field stays one field of the
  // comma-separated reply; a model "A,B" appears as "A B".
  std::string fields[] = {engine_.panel().model().name.trimmed().toStdString(), barCode_};
  for (std::string& field : fields)
    for (char& c : field)
      if (c == ',' || c == ';' || c == '\n' || static_cast<unsigned char>(c) < 0x20) c = ' ';
  return "VELDAR," + fields[0] + "," + fields[1] + "," + version_.toStdString();
}

bool Executor::awaitBatch(PollBatch batch, std::initializer_list<int> settings, std::function<std::string()> answer) {
  // A fresh token per wait lets answered and refused ignore callbacks of an earlier batch.
  const quint64 token = ++nextToken_;
  const bool query = static_cast<bool>(answer);
  // A batch without settings only reads back: its own readings answer, the last step's, ends it.
  const bool readOnly = settings.size() == 0;
  // For a read-only batch, sendsBefore marks its last step: a 3-step batch installed at 10 sends
  // needs a reading once sends() exceeds 12.
  wait_ = Wait{token, static_cast<int>(settings.size()), readOnly, engine_.sends() + batch.size() - 1, std::move(answer),
               query};
  for (int index : settings) {
    PollStep& step = batch[static_cast<std::size_t>(index)];
    // A step that reads a value back counts as answered when the read-back arrives; other steps
    // count on acceptance, and a refusal ends the wait.
    if (step.readAnswered) {
      step.readAnswered = [this, token, read = std::move(step.readAnswered)](LoadLink& link) {
        read(link);
        answered(token);
      };
      continue;
    }
    step.accepted = [this, token, accepted = std::move(step.accepted)] {
      if (accepted) accepted();
      answered(token);
    };
    step.refused = [this, token](std::uint8_t status) { refused(token, status); };
  }
  // As the window's controls do: the step goes out once the request on the line is answered (at
  // the next tick, or at once with fast polling), never over a reply still coming in.
  engine_.Install(std::move(batch));
  waitTimer_.start(kLoadAnswerMs);
  // False stops next's loop; endWait resumes it.
  return false;
}

bool Executor::awaitFreshReading(std::function<std::string()> answer) {
  // Only a reading from a send after this moment ends the wait.
  wait_ = Wait{++nextToken_, 0, true, engine_.sends(), std::move(answer), true};
  waitTimer_.start(kLoadAnswerMs);
  return false;
}

bool Executor::awaitFirstReading() {
  // Stepped back so that the same query runs again when next resumes.
  --index_;
  wait_ = Wait{++nextToken_, 0, true, engine_.sends(), {}, false};
  wait_->retry = true;
  waitTimer_.start(kLoadAnswerMs);
  return false;
}

void Executor::answered(quint64 token) {
  // Only the current wait counts down, and never below zero.
  if (wait_ && wait_->token == token && wait_->pendingAnswers > 0) --wait_->pendingAnswers;
}

void Executor::refused(quint64 token, std::uint8_t status) {
  if (!wait_ || wait_->token != token) return;
  if (status == kOutOfRange) endWait(error::kDataOutOfRange, "the load refused the value");
  else if (status == kInvalidCommand) endWait(error::kExecution, "the load refused the command");
  else endWait(error::kSettingsConflict, "the load is under panel control");
}

void Executor::timedOut() {
  if (wait_) endWait(error::kHardware, "no answer from the load");
}

void Executor::endWait(int error, const std::string& detail) {
  waitTimer_.stop();
  // The wait is taken out first, so the reply built from it runs with no wait pending.
  const Wait wait = std::move(*wait_);
  wait_.reset();
  if (error != 0) fail(error, detail);
  // A query that waited for the first reading runs again now; when none came, it is answered as
  // failed.
  if (wait.retry && error == 0) {
    QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
    return;
  }
  // When no first reading came, the query is skipped with its not-a-number reply after the -240
  // already queued.
  if (wait.retry) {
    ++index_;
    reply(kNotANumber);
  }
  if (wait.query) reply(error == 0 ? wait.answer() : std::string(kNotANumber));
  // Called from inside the engine's answer handling: the next command (which may install a batch)
  // runs once that is over.
  QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
}

}  // namespace veldar::scpi
