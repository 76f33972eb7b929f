/*
 * Turns one line of remote-control text into Command records, or into the error that stopped it.
 * ParseLine splits the line at semicolons outside quotes and hands each unit to ParseUnit, which
 * resolves the header and then parses the parameters. Headers of the form with mnemonics are
 * matched against node lists: each bracketed pattern from KnownHeaders is compiled once, and the
 * typed mnemonics are tried against it with a backtracking match. Common commands that start with
 * '*' are compared as whole strings instead. A path vector shared by the units of one line carries
 * the header prefix from each unit to the next.
 */
#include "app/scpi/scpi_parser.h"

#include "app/scpi/scpi_errors.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace veldar::scpi {

namespace {

// '\r' counts as space so that a line ending in CR LF, or a stray CR, trims cleanly.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }

// Each byte is cast to unsigned char before std::toupper, because passing a negative char value to
// it is undefined.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Strips spaces, tabs and carriage returns from both ends without copying, so the result still
// points into the caller's text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// An error found in a unit, with what it was about.
struct Failure {
  // The error number that ParseLine copies into ParsedLine.error.
  int error;
  std::string detail;
};

// One node of a header pattern: its long form in upper case, its short form, whether it may be
// left out.
struct Node {
  std::string longForm;
  std::string shortForm;
  bool optional;
};

// info points into the static vector that KnownHeaders returns, so it stays valid for the life of
// the program.
struct Pattern {
  const HeaderInfo* info;
  std::vector<Node> nodes;
};

// Walks the pattern once. '[' marks an optional node, a leading ':' inside or outside the brackets
// is skipped, and the name is the run of letters that follows; an optional node then skips past
// its ']'. The short form keeps only the capitals. Example: "[SOURce:]CURRent" yields {SOURCE,
// SOUR, optional} and then {CURRENT, CURR, required}.
std::vector<Node> CompilePattern(std::string_view pattern) {
  std::vector<Node> nodes;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const bool optional = pattern[i] == '[';
    if (optional || pattern[i] == ':') ++i;
    if (i < pattern.size() && pattern[i] == ':') ++i;
    std::string name;
    while (i < pattern.size() && IsAlpha(pattern[i])) name += pattern[i++];
    if (optional) {
      while (i < pattern.size() && pattern[i] != ']') ++i;
      ++i;
    }
    Node node{Upper(name), {}, optional};
    for (char c : name)
      if (std::isupper(static_cast<unsigned char>(c))) node.shortForm += c;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

const std::vector<Pattern>& Patterns() {
  // Built once, on first use. Patterns that begin with '*' are common commands and are left to
  // FindCommon.
  static const std::vector<Pattern> patterns = [] {
    std::vector<Pattern> compiled;
    for (const HeaderInfo& info : KnownHeaders())
      if (info.pattern[0] != '*') compiled.push_back({&info, CompilePattern(info.pattern)});
    return compiled;
  }();
  return patterns;
}

// Both sides are upper case: ParseUnit upper-cases the mnemonics and CompilePattern upper-cases
// the node forms. A form between the short and the long one, such as CURRE, matches neither.
bool Matches(const std::string& mnemonic, const Node& node) {
  return mnemonic == node.shortForm || mnemonic == node.longForm;
}

// Matches typed[t..] against nodes[n..] with backtracking. A node is first tried as matched by the
// next mnemonic; if that path fails and the node is optional, it is skipped instead. Example:
// typed {CURR} against [SOUR] CURR [LEV] [IMM] [AMPL]. SOUR fails and is skipped, CURR matches,
// the three optional nodes are skipped, and both ends are reached together.
bool MatchFrom(const std::vector<std::string>& typed, std::size_t t, const std::vector<Node>& nodes, std::size_t n) {
  if (n == nodes.size()) return t == typed.size();
  if (t < typed.size() && Matches(typed[t], nodes[n]) && MatchFrom(typed, t + 1, nodes, n + 1)) return true;
  return nodes[n].optional && MatchFrom(typed, t, nodes, n + 1);
}

// The first pattern in KnownHeaders order that matches wins. For typed {CURR, PROT}, the Current
// pattern fails because PROT is left over, and CurrentProtection is found.
const HeaderInfo* FindHeader(const std::vector<std::string>& typed) {
  for (const Pattern& pattern : Patterns())
    if (MatchFrom(typed, 0, pattern.nodes, 0)) return pattern.info;
  return nullptr;
}

// Compares against the whole pattern, '?' included, so a caller probing for a query form must
// append the '?' itself.
const HeaderInfo* FindCommon(const std::string& name) {
  for (const HeaderInfo& info : KnownHeaders())
    if (info.pattern[0] == '*' && name == info.pattern) return &info;
  return nullptr;
}

// The base unit at the end of a suffix and the scale of the prefix before it.
struct Scaled {
  Unit unit;
  double scale;
};
// Bases are tried in order, and the first whose name ends the suffix decides the result; an
// unknown prefix before it returns nullopt instead of trying the next base. Examples: "KOHM" gives
// ohms at 1e3, "MA" gives amps at 1e-3, and "MAV" gives volts at 1e6.
std::optional<Scaled> ParseSuffix(const std::string& suffix) {
  struct Base {
    const char* name;
    Unit unit;
  };
  static constexpr Base kBases[] = {{"OHM", Unit::Ohm}, {"A", Unit::Amp}, {"V", Unit::Volt}, {"W", Unit::Watt}};
  for (const Base& base : kBases) {
    const std::string_view name = base.name;
    if (suffix.size() < name.size() || suffix.compare(suffix.size() - name.size(), name.size(), name) != 0) continue;
    const std::string prefix = suffix.substr(0, suffix.size() - name.size());
    // As the standard has it, M before OHM is mega (MOHM), else milli; MA is mega.
    if (prefix.empty()) return Scaled{base.unit, 1};
    if (prefix == "N") return Scaled{base.unit, 1e-9};
    if (prefix == "U") return Scaled{base.unit, 1e-6};
    if (prefix == "M") return Scaled{base.unit, base.unit == Unit::Ohm ? 1e6 : 1e-3};
    if (prefix == "K") return Scaled{base.unit, 1e3};
    if (prefix == "MA") return Scaled{base.unit, 1e6};
    if (prefix == "G") return Scaled{base.unit, 1e9};
    return std::nullopt;
  }
  return std::nullopt;
}

// A decimal number with its optional suffix: [+-](digits[.digits]|.digits)[E[+-]digits][ws][suffix].
std::optional<Failure> ParseNumberParameter(std::string_view text, Parameter& out) {
  // Only the span that passed this grammar check reaches strtod, so strtod sees nothing but sign,
  // digits, point and exponent. Example: "500mA" reads 500, leaves "mA", and ParseSuffix turns
  // that into 0.5 with Unit::Amp.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits before and after the point are counted together, so ".5" and "5." pass, while a lone
  // "." or "+" does not.
  if (digits == 0) return Failure{error::kInvalidNumber, std::string(text)};
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exponentDigits = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++exponentDigits;
    // An E without digits after it is no exponent (1E is no number; a unit cannot start with E).
    if (exponentDigits == 0) return Failure{error::kInvalidNumber, std::string(text)};
    i = j;
  }
  const std::string number(text.substr(0, i));
  out.kind = Parameter::Kind::Number;
  // The value is stored before the suffix is checked. On a suffix failure, ParseParameters returns
  // the failure without pushing this parameter.
  out.number = std::strtod(number.c_str(), nullptr);
  std::string_view rest = Trim(text.substr(i));
  if (rest.empty()) return std::nullopt;
  // Only letters may follow the number, so "1.5 2" and "3V/s" fail as invalid numbers rather than
  // as bad suffixes.
  for (char c : rest)
    if (!IsAlpha(c)) return Failure{error::kInvalidNumber, std::string(text)};
  const std::optional<Scaled> scaled = ParseSuffix(Upper(rest));
  if (!scaled) return Failure{error::kInvalidSuffix, std::string(rest)};
  out.unit = scaled->unit;
  out.number *= scaled->scale;
  return std::nullopt;
}

// The first character picks the kind: a quote starts a string, a letter starts a word, and a
// digit, sign or point starts a number.
std::optional<Failure> ParseParameter(std::string_view text, Parameter& out) {
  if (text.empty()) return Failure{error::kMissingParameter, {}};
  const char first = text.front();
  // A doubled quote of the opening kind stands for one quote, so 'it''s' yields it's. The other
  // quote kind is plain text inside the string.
  if (first == '"' || first == '\'') {
    std::string contents;
    std::size_t i = 1;
    for (; i < text.size(); ++i) {
      if (text[i] != first) {
        contents += text[i];
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] == first) {
        contents += first;
        ++i;
        continue;
      }
      break;
    }
    // The closing quote must be the last character. 'a'b fails here, and so does a string that ran
    // to the end without closing, since then i equals the size.
    if (i + 1 != text.size()) return Failure{error::kSyntax, std::string(text)};
    out.kind = Parameter::Kind::String;
    out.text = std::move(contents);
    return std::nullopt;
  }
  // After the first letter, a word may hold letters, digits and underscores. Words are
  // upper-cased, so ON, on and On give the same text.
  if (IsAlpha(first)) {
    for (char c : text)
      if (!IsNameChar(c)) return Failure{error::kInvalidCharacterData, std::string(text)};
    out.kind = Parameter::Kind::Word;
    out.text = Upper(text);
    return std::nullopt;
  }
  if (IsDigit(first) || first == '+' || first == '-' || first == '.') return ParseNumberParameter(text, out);
  return Failure{error::kSyntax, std::string(text)};
}

// Splits the parameters at commas outside strings.
std::optional<Failure> ParseParameters(std::string_view text, std::vector<Parameter>& out) {
  text = Trim(text);
  // No parameters at all is not an error here; whether a command needs one is not checked in this
  // file.
  if (text.empty()) return std::nullopt;
  char quote = 0;
  std::size_t start = 0;
  // The extra pass at i == size acts as a closing comma and flushes the last parameter. A trailing
  // comma therefore leaves an empty piece, which ParseParameter reports as a missing parameter.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (quote) {
      if (c == quote) quote = 0;
      // Reaching the sentinel while still inside a quote means the string never closed.
      if (i < text.size()) continue;
      return Failure{error::kSyntax, "unterminated string"};
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c != ',') continue;
    Parameter parameter;
    if (auto failure = ParseParameter(Trim(text.substr(start, i - start)), parameter)) return failure;
    out.push_back(std::move(parameter));
    start = i + 1;
  }
  return std::nullopt;
}

// One unit: its header resolved with `path` (the path the unit before it left), then its
// parameters. `path` becomes this unit's path for the next.
std::optional<Failure> ParseUnit(std::string_view unit, std::vector<std::string>& path, Command& out) {
  // ParseLine has already rejected units that are empty after trimming, so unit[0] below exists.
  unit = Trim(unit);
  // No header starts with anything but a letter, a colon or the star of a common command.
  if (!IsAlpha(unit[0]) && unit[0] != ':' && unit[0] != '*') return Failure{error::kCommand, "not a command"};
  std::size_t i = 0;
  std::string header;
  // A common header is '*' followed by letters. Any other header runs over name characters and
  // colons, with at most one leading colon for the root.
  if (i < unit.size() && unit[i] == '*') {
    ++i;
    while (i < unit.size() && IsAlpha(unit[i])) ++i;
  } else {
    if (i < unit.size() && unit[i] == ':') ++i;
    while (i < unit.size() && (IsNameChar(unit[i]) || unit[i] == ':')) ++i;
  }
  // The '?' is kept in header and out.header; it is stripped off again before the lookup.
  if (i < unit.size() && unit[i] == '?') {
    out.query = true;
    ++i;
  }
  header = std::string(unit.substr(0, i));
  out.header = header;
  // The header must be followed by white space or by the end, so VOLT,1 and CURR?X are syntax
  // errors.
  if (i < unit.size() && !IsSpace(unit[i])) return Failure{error::kSyntax, std::string(unit)};
  std::string name = Upper(out.query ? header.substr(0, header.size() - 1) : header);
  const HeaderInfo* info = nullptr;
  if (!name.empty() && name[0] == '*') {
    // Example: *ESE? finds no "*ESE?" entry, falls back to "*ESE", and is accepted because that
    // entry allows a query. *RST? also falls back, but the next line rejects it.
    info = FindCommon(name + (out.query ? "?" : ""));
    if (!info) info = FindCommon(name);  // found without its '?': the form given is not defined
    if (info && (out.query ? !info->query : !info->setting)) info = nullptr;
    if (!info) return Failure{error::kUndefinedHeader, header};
  } else {
    // A leading colon restarts from the root; otherwise the remembered path goes in front.
    // Example: after SOUR:CURR 1 the path is {SOUR}, so VOLT 2 is looked up as {SOUR, VOLT}.
    std::vector<std::string> typed = name.starts_with(':') ? std::vector<std::string>{} : path;
    if (name.starts_with(':')) name.erase(0, 1);
    if (name.empty()) return Failure{error::kSyntax, std::string(unit)};
    std::size_t start = 0;
    // written counts only the mnemonics this unit typed, so the root retry below can cut off
    // exactly the inherited part.
    std::size_t written = 0;
    // j == size acts as a final colon so the last mnemonic is taken too. An empty mnemonic, as in
    // "A::B" or with a trailing colon, is a syntax error.
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (j < name.size() && name[j] != ':') continue;
      std::string mnemonic = name.substr(start, j - start);
      if (mnemonic.empty() || !IsAlpha(mnemonic[0])) return Failure{error::kSyntax, header};
      // A numeric suffix: only 1, the one channel, is there.
      std::size_t digits = mnemonic.size();
      while (digits > 0 && IsDigit(mnemonic[digits - 1])) --digits;
      if (digits < mnemonic.size()) {
        if (mnemonic.substr(digits) != "1") return Failure{error::kHeaderSuffix, header};
        mnemonic.resize(digits);
      }
      typed.push_back(std::move(mnemonic));
      ++written;
      start = j + 1;
    }
    info = FindHeader(typed);
    // Leniency many scripts count on: a header that means nothing on the path, but does from the
    // root, is taken from the root (MEAS:VOLT?;MEAS:CURR?).
    if (!info && typed.size() > written) {
      // Example: with path {MEAS}, MEAS:CURR? is typed as {MEAS, MEAS, CURR} and the first lookup
      // fails. written is 2, so the leading MEAS is cut off and {MEAS, CURR} matches.
      typed.erase(typed.begin(), typed.end() - static_cast<std::ptrdiff_t>(written));
      info = FindHeader(typed);
    }
    if (!info || (out.query ? !info->query : !info->setting)) return Failure{error::kUndefinedHeader, header};
    // The next unit's path is the matched mnemonics minus the last one, so after SYST:ERR? the
    // next unit starts under SYST. Common commands and failed units never get here and leave the
    // path as it was.
    typed.pop_back();
    path = std::move(typed);
  }
  out.id = info->id;
  // Parameters are parsed only once the header is known, so a unit whose header and parameters are
  // both bad reports the header error.
  return ParseParameters(unit.substr(i), out.parameters);
}

// Whether a unit that could not be parsed was meant as a query: its header, up to the first white
// space, holds a question mark.
bool LooksLikeQuery(std::string_view unit) {
  // Example: VOLT 'a?' is not a query, because the '?' comes after the first space.
  unit = Trim(unit);
  for (char c : unit) {
    if (IsSpace(c)) return false;
    if (c == '?') return true;
  }
  return false;
}

// Splits a line into units at semicolons outside strings.
std::vector<std::string_view> SplitUnits(std::string_view line) {
  // Quote kinds do not nest: inside "..." a single quote is plain text. At least one unit is
  // always returned, so an empty line yields one empty unit.
  std::vector<std::string_view> units;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      units.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  units.push_back(line.substr(start));
  return units;
}

}  // namespace

// Entries whose pattern starts with '*' are matched whole by FindCommon; Patterns() compiles the
// rest. The order matters, because FindHeader takes the first match.
const std::vector<HeaderInfo>& KnownHeaders() {
  using C = CommandId;
  static const std::vector<HeaderInfo> headers = {
      {C::Identify, "*IDN?", true, false},
      {C::Reset, "*RST", false, true},
      {C::ClearStatus, "*CLS", false, true},
      {C::EventStatus, "*ESR?", true, false},
      {C::EventStatusEnable, "*ESE", true, true},
      {C::StatusByte, "*STB?", true, false},
      {C::OperationComplete, "*OPC", true, true},
      {C::Wait, "*WAI", false, true},
      {C::SelfTest, "*TST?", true, false},
      {C::SystemError, "SYSTem:ERRor[:NEXT]", true, false},
      {C::SystemErrorCount, "SYSTem:ERRor:COUNt", true, false},
      {C::SystemRemote, "SYSTem:REMote", false, true},
      {C::SystemLocal, "SYSTem:LOCal", false, true},
      {C::SystemVersion, "SYSTem:VERSion", true, false},
      {C::SystemSense, "SYSTem:SENSe[:STATe]", true, true},
      {C::SystemKeyLock, "SYSTem:KLOCk[:STATe]", true, true},
      {C::Function, "[SOURce:]FUNCtion", true, true},
      {C::Current, "[SOURce:]CURRent[:LEVel][:IMMediate][:AMPLitude]", true, true},
      {C::Voltage, "[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", true, true},
      {C::Power, "[SOURce:]POWer[:LEVel][:IMMediate][:AMPLitude]", true, true},
      {C::Resistance, "[SOURce:]RESistance[:LEVel][:IMMediate][:AMPLitude]", true, true},
      {C::CurrentProtection, "[SOURce:]CURRent:PROTection[:LEVel]", true, true},
      {C::PowerProtection, "[SOURce:]POWer:PROTection[:LEVel]", true, true},
      {C::Input, "[SOURce:]INPut[:STATe]", true, true},
      {C::InputShort, "[SOURce:]INPut:SHORt[:STATe]", true, true},
      {C::MeasureVoltage, "MEASure[:SCALar]:VOLTage[:DC]", true, false},
      {C::MeasureCurrent, "MEASure[:SCALar]:CURRent[:DC]", true, false},
      {C::MeasurePower, "MEASure[:SCALar]:POWer[:DC]", true, false},
      {C::MeasureResistance, "MEASure[:SCALar]:RESistance", true, false},
      {C::FetchVoltage, "FETCh[:SCALar]:VOLTage[:DC]", true, false},
      {C::FetchCurrent, "FETCh[:SCALar]:CURRent[:DC]", true, false},
      {C::FetchPower, "FETCh[:SCALar]:POWer[:DC]", true, false},
      {C::FetchResistance, "FETCh[:SCALar]:RESistance", true, false},
      {C::QuestionableCondition, "STATus:QUEStionable:CONDition", true, false},
  };
  return headers;
}

ParsedLine ParseLine(std::string_view line) {
  ParsedLine parsed;
  const std::vector<std::string_view> units = SplitUnits(line);
  // The path lives for this line only, so each line starts from the root.
  std::vector<std::string> path;
  for (std::size_t u = 0; u < units.size(); ++u) {
    // Empty units: a blank line, or the semicolon that may end one.
    if (Trim(units[u]).empty()) {
      // Only the last unit may be empty: "*RST;" and "" pass, while ";*RST" and "A;;B" are syntax
      // errors.
      if (u + 1 == units.size()) break;
      parsed.error = error::kSyntax;
      parsed.detail = "empty command";
      return parsed;
    }
    Command command;
    if (const std::optional<Failure> failure = ParseUnit(units[u], path, command)) {
      parsed.error = failure->error;
      parsed.detail = failure->detail;
      // command.query is set only if ParseUnit got as far as the '?'; otherwise the unit's text is
      // scanned for one, so a query that failed earlier still counts.
      parsed.errorInQuery = command.query || LooksLikeQuery(units[u]);
      return parsed;
    }
    parsed.commands.push_back(std::move(command));
  }
  return parsed;
}

}  // namespace veldar::scpi
