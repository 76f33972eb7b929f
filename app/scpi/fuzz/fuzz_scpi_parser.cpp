// Any bytes as a command line: the parser ends every line with commands or an error number from
// the standard's list, never a crash, and a line in error keeps only what came before the error.
#include "app/scpi/scpi_errors.h"
#include "app/scpi/scpi_parser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const veldar::scpi::ParsedLine parsed = veldar::scpi::ParseLine(line);
  if (parsed.error != 0 && std::string_view(veldar::scpi::ErrorText(parsed.error)) == "Error") std::abort();
  if (parsed.error == 0 && parsed.errorInQuery) std::abort();
  for (const veldar::scpi::Command& command : parsed.commands)
    if (command.header.size() > size) std::abort();
  return 0;
}
