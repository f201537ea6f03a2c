// The transfer engine's side of the exchange fed any message sequence: input chunks go through
// the SysEx assembler into the engine's message handler (FileDumpSession::HandleMessage), as
// the receive thread hands them over, with the engine's own operations started in between so
// that the handler meets every state: idle, a listing left running, a request the user
// cancelled or that timed out, a download answered with any handshakes.
//
// Nothing waits on a clock: the time-outs that are meant to run out are zero, and a download
// is answered by a scripted module inside the engine's own send (only handshakes and the probe
// echo, which the handler answers without sending), which cancels the operation whenever the
// engine would otherwise wait for an answer that is not coming. One thread, so one input always
// runs the same way.
//
// Input: a sequence of records, each a tag byte and its operands (missing bytes read as 0):
//   tag % 8 = 0, 1, 2: a chunk of input: a length byte and that many bytes;
//   3: GetFileNames; operand bit 0: the module echoes the probe; bit 1: the listing times out
//      instead of being cancelled (and so is left running);
//   4: RequestFile, cancelled by the user once the request is out;
//   5: RequestFile that times out;
//   6: SendFile of a file of (operand * 3) bytes; each header or packet the engine sends is
//      answered by the next byte: % 8 = 0 ACK, 1 NAK, 2 WAIT, 3 CANCEL, 4 EOF, else nothing;
//      bits 3-6 are the handshake's packet number;
//   7: the user's Cancel between operations.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "midi/FileDumpMessages.h"
#include "midi/FileDumpObserver.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiBackend.h"
#include "midi/MidiPort.h"
#include "midi/SysExAssembler.h"

using namespace veldo;
using namespace std::chrono_literals;

namespace {

// Reads the input front to back; past the end it reads zeros.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}
    bool AtEnd() const { return at_ >= data_.size(); }
    std::uint8_t Byte() { return at_ < data_.size() ? data_[at_++] : 0; }
    std::span<const std::uint8_t> Take(std::size_t n) {
        const std::size_t count = std::min(n, data_.size() - std::min(at_, data_.size()));
        const auto part = data_.subspan(std::min(at_, data_.size()), count);
        at_ += count;
        return part;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

enum class Script { None, Listing, CancelRequest, Download };

// The module as far as an operation of the engine needs it, answering inside the engine's send.
class ScriptedModule : public MidiBackend {
public:
    std::vector<std::string> InputNames() override { return {"Fuzz"}; }
    std::vector<std::string> OutputNames() override { return {"Fuzz"}; }
    bool OpenInput(unsigned, InputHandler) override { return false; }
    void CloseInput() override {}
    bool OpenOutput(unsigned index) override { return index == 0; }
    void CloseOutput() override {}
    bool IsOutputOpen() const override { return true; }
    bool SendShort(std::uint32_t) override { return true; }

    bool SendSysEx(std::span<const std::uint8_t> message) override {
        if (fuzz::Tracing()) {
            std::fprintf(stderr, "sent:");
            for (std::size_t i = 0; i < std::min<std::size_t>(message.size(), 16); ++i)
                std::fprintf(stderr, " %02X", message[i]);
            std::fprintf(stderr, message.size() > 16 ? " ... (%zu bytes)\n" : "\n", message.size());
        }
        if (!session_) return true;
        const bool fileDump =
            message.size() > 5 && message[1] == kUniversalNonRealTime && message[3] == kFileDumpId;
        const bool probe = message.size() > 1 && message[1] == 0x2B;
        switch (script_) {
            case Script::None:
                break;
            case Script::Listing:
                if (probe && echoProbe_) session_->HandleMessage(message);
                if (fileDump && message[4] == kFileDumpRequestId && !listingTimesOut_)
                    session_->RequestCancel();
                break;
            case Script::CancelRequest:
                if (fileDump && message[4] == kFileDumpRequestId) session_->RequestCancel();
                break;
            case Script::Download:
                if (fileDump &&
                    (message[4] == kFileDumpHeaderId || message[4] == kFileDumpDataPacketId))
                    Answer(message[4] == kFileDumpDataPacketId);
                break;
        }
        return true;
    }

    void Start(FileDumpSession& session, Script script, Cursor* answers = nullptr) {
        session_ = &session;
        script_ = script;
        answers_ = answers;
    }
    void Stop() { script_ = Script::None; }
    void SetListing(bool echoProbe, bool timesOut) {
        echoProbe_ = echoProbe;
        listingTimesOut_ = timesOut;
    }

private:
    // One answer to a header or a data packet. Where the engine would wait on for another
    // answer without sending anything (no answer, or one it lets go at this step), the user
    // cancels as well.
    void Answer(bool packetStep) {
        if (answers_->AtEnd()) {
            session_->RequestCancel();
            return;
        }
        const std::uint8_t b = answers_->Byte();
        constexpr std::uint8_t kCodes[5] = {kHandshakeAck, kHandshakeNak, kHandshakeWait,
                                            kHandshakeCancel, kHandshakeEof};
        if (b % 8 >= 5) {
            session_->RequestCancel();
            return;
        }
        const std::uint8_t code = kCodes[b % 8];
        session_->HandleMessage(
            BuildHandshake(2, code, static_cast<std::uint8_t>((b >> 3) & 0x0F)));
        const bool moves = code == kHandshakeAck || code == kHandshakeCancel ||
                           (packetStep ? code == kHandshakeNak : code == kHandshakeWait);
        if (!moves) session_->RequestCancel();
    }

    FileDumpSession* session_ = nullptr;
    Script script_ = Script::None;
    Cursor* answers_ = nullptr;
    bool echoProbe_ = false;
    bool listingTimesOut_ = false;
};

// Hears everything the owner window hears. A file the module pushes on its own is announced
// as begun before it is announced as complete.
class CheckingObserver : public FileDumpObserver {
public:
    void OnUnsolicited(bool complete) override {
        if (complete) VELDO_FUZZ_CHECK(pushes_ > 0);
        pushes_ += complete ? -1 : 1;
    }

private:
    int pushes_ = 0;
};

EngineLimits NoWaiting() {
    EngineLimits limits;
    limits.probeInterval = 0ms;
    limits.probeSends = 2;
    limits.requestTimeout = 0ms;
    limits.listingTimeout = 0ms;
    // Never reached: the scripted module answers or cancels every download step at once.
    limits.downloadHeaderTimeout = 1h;
    limits.downloadPacketTimeout = 1h;
    limits.waitPause = 0ms;
    return limits;
}

struct Folders {
    std::string receive = fuzz::ScratchSubfolder("receive");
    std::string backup = fuzz::ScratchSubfolder("backup");
    std::string served = fuzz::ScratchSubfolder("served");
    std::string outgoing = fuzz::ScratchSubfolder("outgoing");
};

// A local file of `size` bytes to download, written once per size.
std::string OutgoingFile(const Folders& folders, std::size_t size) {
    const std::string path = folders.outgoing + "Kit" + std::to_string(size) + ".kit";
    static std::vector<bool> written(1024, false);
    if (!written[size]) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        fuzz::WriteScratchFile(path, bytes);
        written[size] = true;
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Folders folders;
    Cursor in(std::span<const std::uint8_t>(data, size));

    ScriptedModule module;
    MidiPort port(module);
    port.EnumerateDevices();
    VELDO_FUZZ_CHECK(port.OpenOutput(0));
    fuzz::SilentDialogs dialogs;
    CheckingObserver observer;
    {
        FileDumpSession session(port, dialogs, NoWaiting());
        session.SetObserver(&observer);
        session.SetReceiveFolder(folders.receive);
        session.SetBackupFolder(folders.backup);
        // Empty folders: every request of the module is refused, so no download runs on the
        // engine's worker thread.
        session.SetServedFolders(folders.served, folders.served, folders.served, folders.served);

        SysExAssembler assembler;
        std::vector<std::string> names, sizes;
        while (!in.AtEnd()) {
            const int op = in.Byte() % 8;
            if (fuzz::Tracing() && op > 2) std::fprintf(stderr, "operation %d\n", op);
            switch (op) {
                case 0:
                case 1:
                case 2:
                    for (const Bytes& message : assembler.Feed(in.Take(in.Byte())))
                        session.HandleMessage(message);
                    break;
                case 3: {
                    const std::uint8_t how = in.Byte();
                    module.SetListing(how & 1, how & 2);
                    module.Start(session, Script::Listing);
                    if (session.GetFileNames(names, sizes))
                        VELDO_FUZZ_CHECK(names.size() == sizes.size());
                    module.Stop();
                    break;
                }
                case 4:
                    module.Start(session, Script::CancelRequest);
                    VELDO_FUZZ_CHECK(!session.RequestFile("Kit001.kit"));
                    module.Stop();
                    break;
                case 5:
                    (void)session.RequestFile("Ptn002.ptn");
                    break;
                case 6: {
                    const std::string path = OutgoingFile(folders, in.Byte() * 3u);
                    module.Start(session, Script::Download, &in);
                    (void)session.SendFile(path);
                    module.Stop();
                    break;
                }
                case 7:
                    session.RequestCancel();
                    break;
            }
        }
    }
    fuzz::EmptyFolder(folders.receive);
    fuzz::EmptyFolder(folders.backup);
    return 0;
}
