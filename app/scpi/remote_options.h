// The remote-control options of the program, kept in the options file beside Config.dat
// (Options.ini, section [Remote]): Enabled (off when missing), Listen (ADDR:PORT, default
// 127.0.0.1:5025), Allow (NET/BITS,... ; every client that reaches the address when missing),
// IdleTimeoutSeconds (0: none) and MaxClients (4). The Config dialog switches Enabled; the others
// are for whoever edits the file.
#pragma once

#include "app/scpi/scpi_server.h"

#include <QString>

namespace veldar::scpi {

struct RemoteOptions {
  bool enabled = false;
  ServerOptions server;
  // What was wrong with a value in the file (which then kept its default); empty when nothing.
  QString problem;
};

RemoteOptions ReadRemoteOptions(const QString& path);
// Stores whether remote control is on, leaving the file's other keys as they are.
bool WriteRemoteEnabled(const QString& path, bool enabled);

}  // namespace veldar::scpi
