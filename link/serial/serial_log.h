// The serial engine's debug log. It is off unless $VELDAR_SERIAL_LOG names a file, which is then
// appended to; lines from all port threads are written whole. Nothing ever goes to stdout/stderr.
#pragma once

#include <cstdint>
#include <string_view>

namespace loadlink::serial_log {

bool Enabled();
void Write(std::string_view text);
// One line of the bytes, each as two hex digits and a blank.
void WriteBytes(const std::uint8_t* bytes, int count);
// "WARNING:  <operation> Failed with the following error: ..." with the system text of
// `errorCode` and the port number, followed by a blank separator.
void ReportFailure(std::string_view operation, int errorCode, int port);

}  // namespace loadlink::serial_log
