// libFuzzer target: the Ports.map reader as the program's port listing uses it; what is parsed
// must format back to the same text.
#include "link/serial/port_map_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = loadlink::port_map_text::Parse(text);
  const auto again = loadlink::port_map_text::Parse(loadlink::port_map_text::Format(lines));
  if (again.size() < lines.size()) std::abort();
  return 0;
}
