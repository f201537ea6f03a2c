#pragma once
// A stand-in for the transfer engine's face, for page logic: records every call in a shared
// event log (beside the dialogs') and answers from what the test set up. A successful request
// writes a small file into the receive folder, as the engine would.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "midi/FileTransfer.h"

namespace veldo::test {

using EventLog = std::vector<std::string>;

class ScriptedTransfer : public FileTransfer {
public:
    explicit ScriptedTransfer(EventLog& log) : log_(log) {}

    bool ProbeDevice() override;
    bool GetFileNames(std::vector<std::string>& names, std::vector<std::string>& sizes) override;
    void SetReceiveFolder(const std::string& folder) override;
    bool RequestFile(const std::string& localName) override;
    bool SendFile(const std::string& path) override;

    // The module's answers.
    bool answersProbe = true;
    bool listingFails = false;
    std::vector<std::string> names;  // the module's listing
    std::vector<std::string> sizes;
    std::set<std::string> failingRequests;  // names whose request fails
    std::set<std::string> failingSends;     // paths whose download fails

    // What was requested and sent, in order.
    std::vector<std::string> requested;
    std::vector<std::string> sent;

private:
    EventLog& log_;
    std::string receiveFolder_;
};

}  // namespace veldo::test
