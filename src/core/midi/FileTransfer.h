#pragma once
// The operations the device pages and the backup run use to move files: the face of the
// transfer engine (FileDumpSession) that page logic is written against. Each operation blocks
// until the exchange ends and, when it fails for a reason of its own, has already shown its
// message through the user-dialog seam; callers add only their per-file messages.

#include <string>
#include <vector>

namespace veldo {

class FileTransfer {
public:
    virtual ~FileTransfer() = default;

    // True when the module echoes the device probe.
    virtual bool ProbeDevice() = 0;
    // The module's files in the module's order: local names (Kit001.kit) and size texts.
    virtual bool GetFileNames(std::vector<std::string>& names, std::vector<std::string>& sizes) = 0;
    // Where RequestFile writes; a '/' is appended when missing.
    virtual void SetReceiveFolder(const std::string& folder) = 0;
    // Upload (module to PC) of one file named as shown locally, e.g. Kit001.kit.
    virtual bool RequestFile(const std::string& localName) = 0;
    // Download (PC to module) of one local file.
    virtual bool SendFile(const std::string& path) = 0;
};

}  // namespace veldo
