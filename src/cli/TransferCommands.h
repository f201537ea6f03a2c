#pragma once
// The commands of veldoctl that talk to the module: ports, probe, list, upload, download, backup.

#include <string>
#include <vector>

#include "Cli.h"

namespace veldo::cli {

int PortsCommand(const GlobalOptions& global, const Console& console);
int ProbeCommand(const GlobalOptions& global, const Console& console);
int ListCommand(const GlobalOptions& global, const Console& console, const std::string& kind);
int UploadCommand(const GlobalOptions& global, const Console& console,
                  const std::vector<std::string>& names, const std::string& to, bool overwrite);
int DownloadCommand(const GlobalOptions& global, const Console& console,
                    const std::vector<std::string>& files);
int BackupCommand(const GlobalOptions& global, const Console& console, const std::string& to,
                  const std::string& kind, bool overwrite);

}  // namespace veldo::cli
