// The serial ports offered by the configuration dialog, and the explanation shown when one of
// them cannot be opened.
#pragma once

#include <QString>
#include <QStringList>

namespace veldar {

struct PortChoice {
  int com = 0;
  QString label;  // "COM3  /dev/ttyUSB0  FT232R USB UART": the stored choice stays "COM3"
};

// The ports of the port map whose device is present, in COM order.
std::vector<PortChoice> ListPortChoices();

// Why COM `com` could not be opened: no Ports.map entry, a missing device, or missing permission
// (with the fix: membership of the dialout group).
QString DescribePortFailure(int com);

}  // namespace veldar
