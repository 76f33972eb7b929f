/*
 * Splits port map text into lines that keep their exact text and, when the line reads as a COM
 * assignment, a parsed entry. Format writes each text back followed by a newline, so lines without
 * an entry survive a rewrite unchanged. EntryLine builds the text for a new entry in the same
 * shape that ParseEntry reads.
 */
#include "link/serial/port_map_text.h"

#include <cctype>

namespace loadlink::port_map_text {
namespace {

// Only spaces and tabs count as blanks; a carriage return stays part of the text.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWithCom(std::string_view text) {
  if (text.size() < 3) return false;
  for (int i = 0; i < 3; ++i) {
    // The comparison ignores case, so "com3=..." parses like "COM3=...".
    if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i]) return false;
  }
  return true;
}

// "COMn=device" with n in 1..99; blanks allowed around the parts.
std::optional<PortMapEntry> ParseEntry(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() == '#' || !StartsWithCom(line)) return std::nullopt;
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // StartsWithCom puts the first '=' at index 3 or later, so equals - 3 cannot underflow; "COM 7 =
  // /dev/ttyS0" yields the number "7".
  const std::string_view number = Trim(line.substr(3, equals - 3));
  // At most two digits keep com below 100; "COM07" gives 7, while "COM0" gives 0 and is then
  // rejected by ValidCom.
  if (number.empty() || number.size() > 2) return std::nullopt;
  int com = 0;
  for (const char digit : number) {
    if (!std::isdigit(static_cast<unsigned char>(digit))) return std::nullopt;
    com = com * 10 + (digit - '0');
  }
  const std::string_view device = Trim(line.substr(equals + 1));
  if (!ValidCom(com) || !ValidDevice(device)) return std::nullopt;
  return PortMapEntry{com, std::string(device)};
}

}  // namespace

bool ValidCom(int com) { return com >= kFirstCom && com <= kLastCom; }

bool ValidDevice(std::string_view device) {
  return !device.empty() && device == Trim(device) && device.find_first_of("\r\n") == std::string_view::npos &&
         device.find('\0') == std::string_view::npos;
}

std::vector<Line> Parse(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a further newline the rest is the last line and the loop ends, so a text ending in
    // '\n' yields no empty last line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({std::string(line), ParseEntry(line)});
  }
  return lines;
}

std::string Format(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) {
    text += line.text;
    text += '\n';
  }
  return text;
}

Line EntryLine(const PortMapEntry& entry) {
  return {"COM" + std::to_string(entry.com) + "=" + entry.device, entry};
}

}  // namespace loadlink::port_map_text
