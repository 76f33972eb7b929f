// loadsim: simulated electronic loads on pseudo-terminals, published through the port map.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "link/serial/port_map.h"
#include "sim/frame_trace.h"
#include "sim/loadsim_options.h"
#include "sim/loadsim_report.h"
#include "sim/simulated_port.h"

namespace {

// Blocks the stop signals in every thread, so that only sigwait sees them.
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

int Run(const loadsim::ProgramOptions& options, const sigset_t& stopSignals) {
  const std::filesystem::path dataDir =
      options.dataDir.empty() ? loadlink::PortMap::DataDirectory() : options.dataDir;
  std::filesystem::create_directories(dataDir);
  loadlink::PortMap portMap(dataDir);

  std::vector<std::unique_ptr<loadsim::SimulatedPort>> ports;
  // published holds only the COM numbers actually assigned, so cleanup after an exception removes
  // just those entries.
  std::vector<int> published;
  int status = 0;
  try {
    // One trace is shared by all ports, or there is none when no trace path was given.
    const auto trace = options.trace.empty() ? nullptr : std::make_shared<loadsim::FrameTrace>(options.trace);
    for (const loadsim::LoadOption& load : options.loads) {
      loadsim::SimulatedPortOptions port;
      port.model = load.model;
      port.serial = load.serial;
      port.unit = load.com;
      port.address = options.address;
      port.baud = options.baud;
      port.source = options.source;
      port.faults = options.faults;
      // Offsetting the seed by the COM number gives each load its own noise sequence.
      port.seed = options.seed + static_cast<std::uint32_t>(load.com);
      port.batterySpeed = options.speed;
      port.processingDelay = std::chrono::milliseconds(options.delayMs);
      port.trace = trace;
      port.linkPath = dataDir / ("loadsim-COM" + std::to_string(load.com));
      ports.push_back(std::make_unique<loadsim::SimulatedPort>(port));
      const loadsim::SimulatedPort& sim = *ports.back();
      if (!portMap.Assign(load.com, sim.devicePath()))
        throw std::runtime_error("cannot write " + portMap.FilePath().string());
      published.push_back(load.com);
      // One line per load, flushed below, tells a process reading stdout which device path serves
      // which COM number.
      std::printf("COM%d %s %s %s\n", load.com, sim.devicePath().c_str(), sim.model().code.c_str(),
                  sim.serial().c_str());
    }
    std::fflush(stdout);
    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives. Both are blocked in every thread, so no handler
    // runs.
    sigwait(&stopSignals, &signal);
    if (!options.report.empty()) {
      std::vector<loadsim::LoadEnd> ends;
      for (std::size_t i = 0; i < ports.size(); ++i) {
        ports[i]->measure();  // brings the battery's charge up to now
        ends.push_back({options.loads[i].com, ports[i]->snapshot()});
      }
      std::string error;
      if (!loadsim::WriteReport(options.report, loadsim::ReportText(ends), error))
        throw std::runtime_error(error);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loadsim: %s\n", e.what());
    status = 1;
  }
  // Runs after both success and failure. The ports are destroyed only when Run returns, after
  // their entries have left the port map.
  for (const int com : published) portMap.Remove(com);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Threads created later inherit this mask, so it must be set before any port starts.
  const sigset_t stopSignals = BlockStopSignals();
  std::string error;
  const auto options = loadsim::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "loadsim: %s\n", error.c_str());
    // Bad options exit with 2, errors inside Run with 1, and success with 0.
    return 2;
  }
  if (options->version) {
    std::printf("loadsim %s\n", VELDAR_VERSION);
    return 0;
  }
  if (options->help) {
    std::fputs(loadsim::UsageText(), stdout);
    std::fputs("\nmodels:", stdout);
    for (const loadsim::LoadModel& m : loadsim::BuiltInModels()) std::printf(" %s", m.code.c_str());
    std::fputs("\n", stdout);
    return 0;
  }
  return Run(*options, stopSignals);
}
