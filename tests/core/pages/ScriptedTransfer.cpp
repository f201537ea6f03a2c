/*
 * Implements the scripted FileTransfer: each call first appends an entry to the shared event log,
 * then answers from the public fields the test set. Successful requests and sends are recorded in
 * order.
 */
#include "ScriptedTransfer.h"

#include <fstream>

namespace veldo::test {

bool ScriptedTransfer::ProbeDevice() {
    log_.push_back("probe");
    return answersProbe;
}

bool ScriptedTransfer::GetFileNames(std::vector<std::string>& outNames,
                                    std::vector<std::string>& outSizes) {
    log_.push_back("list");
    // The outputs are cleared before the failure check, so a failed listing leaves both empty.
    outNames.clear();
    outSizes.clear();
    if (listingFails) return false;
    outNames = names;
    outSizes = sizes;
    return true;
}

void ScriptedTransfer::SetReceiveFolder(const std::string& folder) {
    log_.push_back("receive folder " + folder);
    receiveFolder_ = folder;
}

bool ScriptedTransfer::RequestFile(const std::string& localName) {
    log_.push_back("request " + localName);
    // A failing name is neither recorded nor written.
    if (failingRequests.count(localName)) return false;
    requested.push_back(localName);
    // The path is plain concatenation, so the receive folder must end in a separator; the tests
    // pass "Backup/".
    std::ofstream(receiveFolder_ + localName, std::ios::binary) << "received";
    return true;
}

bool ScriptedTransfer::SendFile(const std::string& path) {
    log_.push_back("send " + path);
    if (failingSends.count(path)) return false;
    sent.push_back(path);
    return true;
}

}  // namespace veldo::test
