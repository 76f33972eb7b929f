/*
 * Plays one load on a pseudo-terminal. The constructor builds the LoadState, a wake-up pipe and
 * the terminal, then starts a thread that loops over Reconcile, WatchWindows and ServeBytes until
 * the destructor stops it. Each request assembled from the master goes to LoadState, and its reply
 * passes the fault dice, a processing delay and byte pacing before it is written. stateMutex_
 * guards the load state, fault counts and window charge, while controlMutex_ guards the stop,
 * answering and presence flags and the device name. controlChanged_ ends the vanish and comeBack
 * waits and cuts every sleep short when stopping.
 */
#include "sim/simulated_port.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace loadsim {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kBitsPerByte = 10;  // start, 8 data, stop
constexpr auto kSplitGap = 150ms;  // above the PC's 100 ms end-of-reply silence
// Upper bound on one serving round without input, and so on how late the loop notices the edge of
// a vanish or silence window.
constexpr int kPollMilliseconds = 10;
// vanish and comeBack stop waiting after this long, for example when no pseudo-terminal can be
// opened.
constexpr auto kControlTimeout = 5s;

const LoadModel& ModelFor(const std::string& code) {
  if (code.empty()) return BuiltInModels().front();
  const LoadModel* model = FindBuiltInModel(code);
  if (!model) throw std::invalid_argument("unknown load model \"" + code + "\"");
  return *model;
}

// Points `link` at `target`, replacing an older link in one step.
void ReplaceLink(const std::filesystem::path& link, const std::string& target) {
  // The new link is made under another name and renamed over link. A leftover .new is removed
  // first because create_symlink fails when the name already exists.
  std::filesystem::path temporary = link;
  temporary += ".new";
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  std::filesystem::create_symlink(target, temporary);
  std::filesystem::rename(temporary, link);
}

}  // namespace

SimulatedPort::SimulatedPort(const SimulatedPortOptions& options)
    : model_(ModelFor(options.model)), options_(options), start_(SteadyClock::now()), dice_(options.faults, options.seed) {
  if (options_.baud <= 0) throw std::invalid_argument("baud rate must be positive");
  const std::string serial = options_.serial.empty() ? DefaultSerial(model_, options_.unit) : options_.serial;
  PhysicsSettings physics;
  physics.noiseFraction = options_.noiseFraction;
  physics.seed = options_.seed;
  physics.batterySpeed = options_.batterySpeed;
  // The clock hands LoadState the seconds since this port started.
  state_ = std::make_unique<LoadState>(model_, serial, options_.address, options_.source, physics,
                                       [this] { return SinceStart(); });
  state_->SetPcControl(options_.startUnderPcControl);

  // Non-blocking ends keep Wake from stalling and let ServeBytes drain the pipe until it is empty.
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create a wake-up pipe");
  wakeRead_ = pipeEnds[0];
  wakeWrite_ = pipeEnds[1];
  // A constructor that throws runs no destructor, so the pipe ends are closed here before
  // rethrowing.
  try {
    OpenTerminal();
  } catch (...) {
    ::close(wakeRead_);
    ::close(wakeWrite_);
    throw;
  }
  thread_ = std::thread([this] { Serve(); });
}

// The stop flag is set under the lock, sleepers and waiters are notified and poll is woken before
// join, so the thread ends within one round. Only then are the terminal and the pipe closed.
SimulatedPort::~SimulatedPort() {
  {
    std::lock_guard lock(controlMutex_);
    stopping_ = true;
  }
  controlChanged_.notify_all();
  Wake();
  thread_.join();
  CloseTerminal();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

double SimulatedPort::SinceStart() const {
  return std::chrono::duration<double>(SteadyClock::now() - start_).count();
}

void SimulatedPort::Count(std::uint64_t FaultCounts::*kind) {
  std::lock_guard lock(stateMutex_);
  ++(faultCounts_.*kind);
}

void SimulatedPort::Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
}

// The link path stays the same across vanish and come-back. Without a link, the pty name is
// returned, and it is empty while the terminal is closed.
std::string SimulatedPort::devicePath() const {
  if (!options_.linkPath.empty()) return options_.linkPath.string();
  std::lock_guard lock(controlMutex_);
  return ptyDevice_;
}

std::string SimulatedPort::serial() const {
  std::lock_guard lock(stateMutex_);
  return state_->serial();
}

LoadSnapshot SimulatedPort::snapshot() const {
  std::lock_guard lock(stateMutex_);
  LoadSnapshot s;
  s.settings = state_->settings();
  s.requestCount = state_->requestCount();
  s.recentCodes.assign(state_->recentCodes().begin(), state_->recentCodes().end());
  s.temperature = state_->Temperature();
  s.drawnAh = state_->source().DrawnAh();
  // While a window is still open, the charge drawn since it began counts as well.
  s.unansweredAh = unansweredAh_ + (inWindow_ ? s.drawnAh - windowStartAh_ : 0);
  s.faults = faultCounts_;
  return s;
}

bool SimulatedPort::waitForRequests(std::uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(stateMutex_);
  return requestArrived_.wait_for(lock, timeout, [&] { return state_->requestCount() >= count; });
}

Readings SimulatedPort::measure() {
  std::lock_guard lock(stateMutex_);
  return state_->Measure();
}

void SimulatedPort::setPcControl(bool pc) {
  std::lock_guard lock(stateMutex_);
  state_->SetPcControl(pc);
}

void SimulatedPort::setSource(const Source& source) {
  std::lock_guard lock(stateMutex_);
  state_->SetSource(source);
}

void SimulatedPort::setAmbient(double celsius) {
  std::lock_guard lock(stateMutex_);
  state_->SetAmbient(celsius);
}

void SimulatedPort::setAnswering(bool answering) {
  std::lock_guard lock(controlMutex_);
  answering_ = answering;
}

// vanish only asks: the serving thread closes the terminal, and this call waits for that or a
// stop, at most kControlTimeout.
void SimulatedPort::vanish() {
  std::unique_lock lock(controlMutex_);
  wantPresent_ = false;
  Wake();
  controlChanged_.wait_for(lock, kControlTimeout, [&] { return !present_ || stopping_; });
}

void SimulatedPort::comeBack() {
  std::unique_lock lock(controlMutex_);
  wantPresent_ = true;
  Wake();
  controlChanged_.wait_for(lock, kControlTimeout, [&] { return present_ || stopping_; });
}

bool SimulatedPort::present() const {
  std::lock_guard lock(controlMutex_);
  return present_;
}

void SimulatedPort::OpenTerminal() {
  auto terminal = std::make_unique<PseudoTerminal>();
  // The link points at the new device before present_ turns true, so waiters woken by Reconcile
  // find it in place.
  if (!options_.linkPath.empty()) ReplaceLink(options_.linkPath, terminal->devicePath());
  std::lock_guard lock(controlMutex_);
  ptyDevice_ = terminal->devicePath();
  terminal_ = std::move(terminal);
  present_ = true;
}

void SimulatedPort::CloseTerminal() {
  if (!options_.linkPath.empty()) {
    std::error_code ignored;
    std::filesystem::remove(options_.linkPath, ignored);
  }
  std::lock_guard lock(controlMutex_);
  terminal_.reset();
  ptyDevice_.clear();
  present_ = false;
}

// Brings the terminal in line with what was asked for and with the vanish period of the faults.
void SimulatedPort::Reconcile(double sinceStart) {
  bool want;
  {
    std::lock_guard lock(controlMutex_);
    want = wantPresent_ && !options_.faults.vanish.Covers(sinceStart);
  }
  if (want == (terminal_ != nullptr)) return;
  if (want) {
    try {
      OpenTerminal();
    } catch (const std::exception&) {
      return;  // no pseudo-terminal to be had now: try again on the next round
    }
  } else {
    CloseTerminal();
    // Bytes of a half-received frame from the closed terminal are dropped so they do not join the
    // bytes of the next connection.
    assembler_ = FrameAssembler{};
    // Counted only when a vanish window causes the closing, not a call to vanish(), with one count
    // per closing.
    if (options_.faults.vanish.Covers(sinceStart)) Count(&FaultCounts::vanish);
  }
  controlChanged_.notify_all();
}

void SimulatedPort::Serve() {
  for (;;) {
    {
      std::lock_guard lock(controlMutex_);
      if (stopping_) return;
    }
    const double sinceStart = SinceStart();
    Reconcile(sinceStart);
    WatchWindows(sinceStart);
    ServeBytes(sinceStart);
  }
}

// Keeps the charge drawn while a silence or vanish window is on: what no PC can have seen.
void SimulatedPort::WatchWindows(double sinceStart) {
  // On each window edge the charge is first brought up to now. For example, 1.0 Ah at the start
  // and 1.3 Ah at the end of a window add 0.3 Ah to unansweredAh_.
  const bool inWindow = options_.faults.silence.Covers(sinceStart) || options_.faults.vanish.Covers(sinceStart);
  std::lock_guard lock(stateMutex_);
  if (inWindow == inWindow_) return;
  state_->Measure();  // brings the charge up to now
  const double drawn = state_->source().DrawnAh();
  if (inWindow) windowStartAh_ = drawn;
  else unansweredAh_ += drawn - windowStartAh_;
  inWindow_ = inWindow;
}

void SimulatedPort::ServeBytes(double sinceStart) {
  // Without a terminal the fd is -1, which poll ignores, so the round still waits for a wake-up or
  // for 10 ms.
  pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {terminal_ ? terminal_->master() : -1, POLLIN, 0}};
  if (::poll(fds, 2, kPollMilliseconds) > 0 && (fds[0].revents & POLLIN)) {
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
  }
  const auto now = SteadyClock::now();
  assembler_.ExpireStale(now);
  if (!terminal_ || !(fds[1].revents & POLLIN)) return;
  std::uint8_t buffer[256];
  const ssize_t n = ::read(terminal_->master(), buffer, sizeof buffer);
  if (n <= 0) return;
  for (const Frame& request : assembler_.Add(std::span(buffer, static_cast<std::size_t>(n)), now))
    Answer(request, sinceStart);
}

void SimulatedPort::Answer(const Frame& request, double sinceStart) {
  std::optional<Frame> reply;
  const std::string traceName = "COM" + std::to_string(options_.unit);
  // Every request is traced, including those that get no reply.
  if (options_.trace) options_.trace->Record(traceName, true, request);
  {
    std::lock_guard lock(stateMutex_);
    reply = state_->Handle(request);
  }
  // The notification comes after the state lock is released, and waitForRequests then rechecks the
  // request count.
  requestArrived_.notify_all();
  bool answering;
  {
    std::lock_guard lock(controlMutex_);
    answering = answering_;
  }
  if (!reply || !answering) return;
  // Occurrence is negative outside silence windows. Replies inside a window are swallowed, and
  // each new occurrence value is counted once through lastSilence_.
  if (const long long silence = options_.faults.silence.Occurrence(sinceStart); silence >= 0) {
    if (silence != lastSilence_) Count(&FaultCounts::silence);
    lastSilence_ = silence;
    return;
  }
  // The dice are rolled only for replies that reach this point, so silenced and unanswered
  // requests use no rolls.
  const ReplyFaults faults = dice_.Roll();
  if (faults.drop) return Count(&FaultCounts::drop);
  if (faults.corrupt) {
    (*reply)[loadlink::kFrameLength - 1] ^= 0x5A;
    Count(&FaultCounts::corrupt);
  }
  if (faults.strayBytes > 0) Count(&FaultCounts::stray);
  if (faults.split) Count(&FaultCounts::split);
  if (!SleepUntil(SteadyClock::now() + options_.processingDelay)) return;
  // Traced after a corrupt fault is applied, so the trace shows the bytes actually sent; stray
  // bytes are not traced.
  if (options_.trace) options_.trace->Record(traceName, false, *reply);
  std::vector<std::uint8_t> stray(faults.strayBytes);
  for (std::uint8_t& b : stray) b = dice_.StrayByte();
  SendPaced(stray);
  const std::span<const std::uint8_t> bytes(*reply);
  if (!faults.split) return SendPaced(bytes);
  const std::size_t half = bytes.size() / 2;
  SendPaced(bytes.first(half));
  if (SleepUntil(SteadyClock::now() + kSplitGap)) SendPaced(bytes.subspan(half));
}

// Writes byte by byte, each at the moment it would have finished on a real line.
void SimulatedPort::SendPaced(std::span<const std::uint8_t> bytes) {
  // At 9600 baud, 10,000,000 / 9600 gives 1041 microseconds per byte, because integer division
  // drops the fraction.
  const auto byteTime = std::chrono::microseconds(1'000'000LL * kBitsPerByte / options_.baud);
  auto due = SteadyClock::now();
  for (const std::uint8_t b : bytes) {
    due += byteTime;
    if (!terminal_ || !SleepUntil(due)) return;
    pollfd out{terminal_->master(), POLLOUT, 0};
    if (::poll(&out, 1, 100) <= 0) return;  // nobody reads: the byte is lost, as on a real line
    if (::write(terminal_->master(), &b, 1) != 1) return;
  }
}

// True once due passes, false as soon as the port is stopping, which callers take as the signal to
// abandon the reply.
bool SimulatedPort::SleepUntil(std::chrono::steady_clock::time_point due) {
  std::unique_lock lock(controlMutex_);
  return !controlChanged_.wait_until(lock, due, [&] { return stopping_; });
}

}  // namespace loadsim
