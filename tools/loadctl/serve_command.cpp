/*
 * Runs the load as a network instrument. Arguments are turned into server options before anything
 * connects. Then PollHost, SafeExit, the fast-polling setting and Connect follow in that order,
 * the server is bound to the engine and fed each set of readings, and the host's event loop waits
 * for a stop signal. The server is closed before Finish leaves the load safe.
 */
#include "tools/loadctl/serve_command.h"

#include <climits>
#include <string>

#include "app/scpi/scpi_server.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/poll_host.h"
#include "tools/loadctl/safe_exit.h"
#include "tools/loadctl/stop_signals.h"

namespace loadctl {
namespace {

const char* const kUsage = "serve [--listen ADDR:PORT] [--allow NET/BITS,...] [--idle-timeout S] [--max-clients N] "
                           "[--fast-polling SPACING_MS]";

// Accepts only whole values inside the bounds: for --max-clients, "8" gives 8, while "8.5" and
// "65" fail with the range in the message.
int Count(const std::string& text, const char* name, int minimum, int maximum) {
  const double value = ParseNumberArgument(text);
  if (value != static_cast<int>(value) || value < minimum || value > maximum)
    throw UsageError(std::string(name) + " must be a whole number from " + std::to_string(minimum) + " to " +
                     std::to_string(maximum) + ": " + text);
  return static_cast<int>(value);
}

// Starts from the server's defaults; each option overrides them only when it is given.
veldar::scpi::ServerOptions ServeOptions(const NamedArguments& args) {
  veldar::scpi::ServerOptions server;
  QString error;
  if (auto listen = args.value("--listen"); listen && !veldar::scpi::ParseListenAddress(QString::fromStdString(*listen), server, error))
    throw UsageError("--listen: " + error.toStdString());
  if (auto allow = args.value("--allow"); allow && !veldar::scpi::ParseAllowList(QString::fromStdString(*allow), server, error))
    throw UsageError("--allow: " + error.toStdString());
  if (auto idle = args.value("--idle-timeout")) server.idleTimeoutSeconds = Count(*idle, "--idle-timeout", 1, 86400);
  if (auto clients = args.value("--max-clients")) server.maxClients = Count(*clients, "--max-clients", 1, 64);
  return server;
}

}  // namespace

int RunServe(const Options& options, std::FILE* out) {
  const NamedArguments args = SplitNamedArguments(
      options.arguments, 0, {"--listen", "--allow", "--idle-timeout", "--max-clients", "--fast-polling"}, kUsage);
  if (!args.words.empty()) throw UsageError(std::string("usage: loadctl ") + kUsage);
  const veldar::scpi::ServerOptions serverOptions = ServeOptions(args);
  const auto spacing = args.value("--fast-polling");
  // Without --fast-polling, fast polling is switched off and the spacing passed is 0.
  const int spacingMs = spacing ? Count(*spacing, "--fast-polling", 0, 1000) : 0;

  PollHost host(options);
  SafeExit safeExit(host, options);
  host.engine().SetFastPolling(spacing.has_value(), spacingMs);
  host.Connect();
  veldar::scpi::Server server(host.engine(), QStringLiteral(VELDAR_VERSION), serverOptions);
  host.poll().readingsShown = [&server](const veldar::LoadReadings& readings) { server.ReadingsArrived(readings); };
  QString error;
  if (!server.Listen(error)) throw LinkError(error.toStdString());
  std::fprintf(out, "listening on %s:%u\n", serverOptions.address.toString().toStdString().c_str(), server.port());
  std::fflush(out);
  // The loop waits again whenever Await returns false, so serving goes on until a stop signal sets
  // the flag.
  while (!host.Await([] { return StopRequested(); }, INT_MAX)) {
  }
  server.Close();
  return safeExit.Finish(0);
}

}  // namespace loadctl
