// The text of Ports.map: one "COMn=/dev/..." line per port. Lines that are blank, comments (#) or
// not understood carry no entry and are kept word for word when the file is rewritten.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/serial/port_map.h"

namespace loadlink::port_map_text {

struct Line {
  std::string text;
  std::optional<PortMapEntry> entry;
};

constexpr int kFirstCom = 1;
constexpr int kLastCom = 99;

bool ValidCom(int com);
// A device path that can stand on one line of the file.
bool ValidDevice(std::string_view device);

std::vector<Line> Parse(std::string_view text);
std::string Format(const std::vector<Line>& lines);
Line EntryLine(const PortMapEntry& entry);

}  // namespace loadlink::port_map_text
