#include "midi/FileDumpSession.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "common/UserDialogs.h"
#include "midi/FileDumpMessages.h"
#include "midi/FileDumpNames.h"
#include "midi/MidiPort.h"
#include "midi/SysExAssembler.h"

namespace veldo {

namespace {

using Clock = std::chrono::steady_clock;

// True on the worker thread that serves the module's requests (it only ever does that).
thread_local bool tServingModule = false;

constexpr std::size_t kMaxQueuedHandshakes = 64;

// Names on the wire (without any extension): the module's header and what a request asked for.
bool SameWireName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// condition_variable::wait_until, except that a deadline already passed only checks the
// condition: the library would still ask the kernel to sleep until then, which costs a
// context switch and up to the timer slack for nothing.
template <class Condition>
bool WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
               Clock::time_point deadline, Condition condition) {
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        changed.wait_until(lock, deadline);
    }
    return true;
}

// Folder strings end in '/' so that names are appended directly; an empty one stays empty.
std::string AsFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

// "%d VS %d" with the two numbers in place.
std::string WithNumbers(std::string_view text, int first, int second) {
    std::string out(text);
    for (int number : {first, second}) {
        const auto at = out.find("%d");
        if (at == std::string::npos) break;
        out.replace(at, 2, std::to_string(number));
    }
    return out;
}

// The four kinds the module may ask for, in the order of SetServedFolders.
constexpr std::string_view kServedExtensions[4] = {".kit", ".ptn", ".song", ".map"};

int ServedKind(std::string_view localName) {
    for (int i = 0; i < 4; ++i)
        if (localName.size() > kServedExtensions[i].size() &&
            localName.ends_with(kServedExtensions[i]))
            return i;
    return -1;
}

}  // namespace

// What a handled message asks for once the lock is released: the answers to the module, the
// messages to show and the observer calls, each in the order they arose.
struct FileDumpSession::Effects {
    struct Shown {
        std::string text;
        MessageKind kind;
    };
    struct Progress {
        std::size_t done;
        std::size_t total;
    };

    // What becomes of a file the module pushes on its own.
    enum class Push { Started, Saved, Failed };

    std::vector<Bytes> sends;
    std::vector<Shown> messages;
    std::vector<Push> pushes;
    std::vector<Progress> progress;
    bool work = false;  // a request of the module is waiting to be served

    // What a waiting operation looks at. It is published only after the answers have gone out
    // and the messages have been shown, so that an operation never returns (and the next one
    // never starts talking to the module) before the handler is done with the message.
    std::uint8_t handshake = 0;
    std::optional<RequestEnd> requestEnd;  // how the upload going on ended
    bool probeAnswered = false;
    bool listingEnded = false;
    bool receptionFailed = false;

    void Warn(std::string_view text) {
        messages.push_back({std::string(text), MessageKind::Warning});
    }
    void Plain(std::string text) { messages.push_back({std::move(text), MessageKind::Plain}); }
};

// Marks one blocking operation (a caller's or the worker's) from start to end.
class FileDumpSession::OperationScope {
public:
    enum class For { Caller, Worker };

    explicit OperationScope(FileDumpSession& session, For whose = For::Caller) : session_(session) {
        std::stop_token token;
        {
            std::lock_guard lock(session_.mutex_);
            session_.operationRunning_ = true;
            if (whose == For::Caller) token = session_.runToken_;
            // During shutdown every operation is cancelled; so is one whose run has stopped.
            session_.cancelRequested_ = session_.stopWorker_ || token.stop_requested();
        }
        // A stop from now on cancels this operation (the callback runs here at once when the
        // stop came in between, with the lock free).
        if (token.stop_possible()) cancelOnStop_.emplace(token, CancelOnStop{&session_});
    }
    ~OperationScope() {
        cancelOnStop_.reset();  // waits for a callback running on the stopping thread
        std::lock_guard lock(session_.mutex_);
        session_.operationRunning_ = false;
        // A cancel is for the operation it came for.
        session_.cancelRequested_ = session_.stopWorker_;
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    struct CancelOnStop {
        FileDumpSession* session;
        void operator()() const { session->RequestCancel(); }
    };
    FileDumpSession& session_;
    std::optional<std::stop_callback<CancelOnStop>> cancelOnStop_;
};

FileDumpSession::FileDumpSession(MidiPort& port, UserDialogs& dialogs, EngineLimits limits)
    : port_(port),
      dialogs_(dialogs),
      limits_(limits),
      deviceId_(kInitialDeviceId),
      ownId_(kInitialOwnId) {}

FileDumpSession::~FileDumpSession() {
    CloseInput();
    {
        std::lock_guard lock(mutex_);
        stopWorker_ = true;
        cancelRequested_ = true;
    }
    workReady_.notify_all();
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// ---------------------------------------------------------------------------------------------
// Ports

int FileDumpSession::OpenInput(int index) { return OpenInputReporting(index, true); }

int FileDumpSession::OpenInputQuietly(int index) { return OpenInputReporting(index, false); }

int FileDumpSession::OpenInputReporting(int index, bool report) {
    std::lock_guard ports(portMutex_);
    const int used = port_.ResolveInputIndex(index);
    CloseInputLocked();
    if (used >= 0) {
        StartReceiveThread();
        const bool opened = port_.Backend().OpenInput(
            static_cast<unsigned>(used),
            [this](std::span<const std::uint8_t> bytes) { QueueInput(bytes); });
        if (opened) {
            inputOpen_ = true;
            return used;
        }
        StopReceiveThread();
    }
    if (report) Warn(msg::kMidiInOpenFailed);
    return used;
}

bool FileDumpSession::IsInputOpen() {
    std::lock_guard ports(portMutex_);
    return inputOpen_;
}

void FileDumpSession::CloseInput() {
    std::lock_guard ports(portMutex_);
    CloseInputLocked();
}

void FileDumpSession::CloseInputLocked() {
    if (inputOpen_) {
        // Once the backend returns it calls our input handler no more.
        port_.Backend().CloseInput();
        inputOpen_ = false;
    }
    StopReceiveThread();
    // Nothing more of a file the module was pushing can come: it is dropped, and its end told.
    Effects fx;
    {
        std::lock_guard lock(mutex_);
        if (receiving_ && unsolicited_) RefuseReception(fx);
    }
    Perform(fx);
}

bool FileDumpSession::OpenOutput(int index, int* indexUsed) {
    const int used = port_.ResolveOutputIndex(index);
    if (indexUsed) *indexUsed = used;
    return port_.OpenOutput(used);
}

void FileDumpSession::StartReceiveThread() {
    // The input is closed and the last receive thread gone: nobody else touches the ring.
    Bytes stale;
    while (input_.Pop(stale)) {
    }
    stopReceive_ = false;
    receiveThread_ = std::thread([this] { ReceiveLoop(); });
}

void FileDumpSession::StopReceiveThread() {
    if (!receiveThread_.joinable()) return;
    // Called from the receive thread itself (an observer or a dialog closing the input) the
    // thread cannot wait for itself; it stops after the message it is handling.
    if (receiveThread_.get_id() == std::this_thread::get_id()) return;
    stopReceive_ = true;
    input_.Wake();
    receiveThread_.join();
}

// Runs on the MIDI system's thread, which must never wait: a copy into the ring and a wake-up.
void FileDumpSession::QueueInput(std::span<const std::uint8_t> bytes) { input_.Push(bytes); }

void FileDumpSession::ReceiveLoop() {
    SysExAssembler assembler;
    Bytes chunk;
    for (;;) {
        bool woken = true;
        if (const auto pushDeadline = PushDeadline())
            woken = input_.WaitUntil(*pushDeadline);
        else
            input_.Wait();
        if (stopReceive_) return;
        bool received = false;
        while (input_.Pop(chunk)) {
            received = true;
            for (const Bytes& message : assembler.Feed(chunk)) {
                HandleMessage(message);
                if (stopReceive_) return;
            }
        }
        if (!woken && !received) EndStalledPush();
    }
}

// A file the module pushes has to keep coming: the module is given the download time limit
// for each message, as we are given it for each packet we send.
std::optional<std::chrono::steady_clock::time_point> FileDumpSession::PushDeadline() {
    std::lock_guard lock(mutex_);
    if (!receiving_ || !unsolicited_) return std::nullopt;
    return lastReceived_ + limits_.downloadPacketTimeout;
}

void FileDumpSession::EndStalledPush() {
    Effects fx;
    {
        std::lock_guard lock(mutex_);
        if (!receiving_ || !unsolicited_ ||
            std::chrono::steady_clock::now() < lastReceived_ + limits_.downloadPacketTimeout)
            return;
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        fx.Warn(msg::kDownloadTimeOver);
        RefuseReception(fx);
    }
    Perform(fx);
}

// ---------------------------------------------------------------------------------------------
// Settings

void FileDumpSession::SetObserver(FileDumpObserver* observer) {
    std::lock_guard lock(observerMutex_);
    observer_ = observer;
}

void FileDumpSession::SetBackupFolder(std::string folder) {
    std::lock_guard lock(mutex_);
    backupFolder_ = AsFolder(std::move(folder));
}

void FileDumpSession::SetServedFolders(std::string kitFolder, std::string ptnFolder,
                                       std::string songFolder, std::string mapFolder) {
    std::lock_guard lock(mutex_);
    servedFolders_[0] = AsFolder(std::move(kitFolder));
    servedFolders_[1] = AsFolder(std::move(ptnFolder));
    servedFolders_[2] = AsFolder(std::move(songFolder));
    servedFolders_[3] = AsFolder(std::move(mapFolder));
}

void FileDumpSession::SetReceiveFolder(const std::string& folder) {
    std::lock_guard lock(mutex_);
    receiveFolder_ = AsFolder(folder);
}

void FileDumpSession::SetRunToken(std::stop_token token) {
    std::lock_guard lock(mutex_);
    runToken_ = std::move(token);
}

void FileDumpSession::RequestCancel() {
    {
        std::lock_guard lock(mutex_);
        cancelRequested_ = true;
    }
    changed_.notify_all();
}

// ---------------------------------------------------------------------------------------------
// The message handler

void FileDumpSession::HandleMessage(std::span<const std::uint8_t> message) {
    Effects fx;
    {
        std::lock_guard lock(mutex_);
        lastReceived_ = std::chrono::steady_clock::now();
        switch (ClassifyMessage(message, deviceId_)) {
            case WireKind::ProbeAnswer:
                fx.probeAnswered = true;
                break;
            case WireKind::Invalid:
                fx.Warn(msg::kInvalidMessageFormat);
                break;
            case WireKind::Header:
                OnHeader(message, fx);
                break;
            case WireKind::DataPacket:
                OnDataPacket(message, fx);
                break;
            case WireKind::Request:
                OnRequest(message, fx);
                break;
            case WireKind::Handshake:
                OnHandshake(message[3], fx);
                break;
            case WireKind::Ignored:
                break;
        }
    }
    Perform(fx);
}

void FileDumpSession::OnHeader(std::span<const std::uint8_t> message, Effects& fx) {
    const auto header = ParseHeader(message);
    if (!header) return;
    // The module tells us who it is and whom it addressed; we answer accordingly.
    ownId_ = header->addressedId;
    deviceId_ = header->senderId;
    if (!header->typeNumber) {
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        fx.Warn(msg::kInvalidFileType);
        if (listingDone_) RefuseReception(fx);
        return;
    }
    fileTypeNumber_ = *header->typeNumber;
    announcedLength_ = header->length;
    if (!listingDone_) {
        ListingStep(header->name, header->length, fx);
        return;
    }
    // The name becomes part of a path: it has to be a plain file name.
    const std::string fileName = IsSafeModuleName(header->name)
                                     ? ReceiveFileName(header->name, fileTypeNumber_)
                                     : std::string();
    const std::string wireName = WireName(header->name);
    if (lateAnswer_ && Clock::now() > lateAnswer_->until) lateAnswer_.reset();
    if (idle_ && lateAnswer_ && SameWireName(wireName, lateAnswer_->name)) {
        // The module's answer to a request that ended before it came (cancelled, timed out),
        // sent before it heard of that: it is turned away quietly.
        lateAnswer_.reset();
        discarding_ = true;
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        return;
    }
    if (fileName.empty()) {
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        fx.Warn(std::string(msg::kUnsafeModuleName) + EscapeUnprintable(header->name));
        RefuseReception(fx);
        return;
    }
    if (!idle_ && !SameWireName(wireName, requestedName_)) {
        // A request is answered with the file asked for; another one would go into the
        // upload folder without the question the page asks before replacing a file.
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        fx.Warn(std::string(msg::kOtherFileSent) + EscapeUnprintable(header->name));
        RefuseReception(fx);
        return;
    }
    unsolicited_ = idle_;
    if (idle_) {
        // Nothing was asked for: the module pushes a file, which goes to the backup folder.
        receiveFolder_ = backupFolder_;
        fx.pushes.push_back(Effects::Push::Started);
    }
    if (CreateReceiveFile(receiveFolder_ + fileName, fx)) {
        fx.sends.push_back(Handshake(kHandshakeAck, 0));
        fx.progress.push_back({0, announcedLength_});
    } else {
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        fx.Warn(msg::kOpenReceiveFileFailed);
        RefuseReception(fx);
    }
}

// The file goes to a temporary file beside the target; the announced length is not trusted for
// anything, the file grows as its packets arrive.
bool FileDumpSession::CreateReceiveFile(const std::string& path, Effects& fx) {
    receiving_ = false;
    if (!receiveFile_.Create(path)) {
        fx.Plain(std::string(msg::kCreateFileFailed) + path);
        return false;
    }
    expectedPacket_ = 0;
    consecutiveErrors_ = 0;
    receiving_ = true;
    discarding_ = false;
    return true;
}

void FileDumpSession::OnDataPacket(std::span<const std::uint8_t> message, Effects& fx) {
    if (!receiving_) {
        // What the module still sends of a reception we ended ourselves is dropped quietly.
        if (discarding_) return;
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        fx.Warn(msg::kPacketNotPrepared);
        return;
    }
    const auto packet = ParseDataPacket(message);
    if (!packet) return;
    bool bad = !packet->ok();
    if (packet->packetNumber != expectedPacket_) {
        fx.Plain(WithNumbers(msg::kPacketNumberMismatch, packet->packetNumber, expectedPacket_));
        bad = true;
    }
    if (!bad) {
        consecutiveErrors_ = 0;
        if (!receiveFile_.Append(Decode7Bit(packet->encoded))) {
            fx.sends.push_back(Handshake(kHandshakeCancel, 0));
            fx.Warn(msg::kWriteUploadedFailed);
            RefuseReception(fx);
            return;
        }
        expectedPacket_ = NextPacketNumber(expectedPacket_);
        // The ACK names the packet expected next.
        fx.sends.push_back(Handshake(kHandshakeAck, expectedPacket_));
        fx.progress.push_back({receiveFile_.Size(), announcedLength_});
        return;
    }
    if (++consecutiveErrors_ <= limits_.maxBadPackets) {
        // The NAK names the packet still expected; the module sends it again.
        fx.sends.push_back(Handshake(kHandshakeNak, expectedPacket_));
        return;
    }
    fx.sends.push_back(Handshake(kHandshakeCancel, 0));
    fx.Warn(msg::kPacketErrorFiveTimes);
    RefuseReception(fx);
}

void FileDumpSession::OnRequest(std::span<const std::uint8_t> message, Effects& fx) {
    const auto request = ParseRequest(message);
    if (!request) return;
    ownId_ = request->addressedId;
    deviceId_ = request->senderId;
    if (request->typeNumber) fileTypeNumber_ = *request->typeNumber;
    const std::string& name = request->name;
    if (!IsSafeModuleName(name)) {
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        fx.Warn(std::string(msg::kUnsafeModuleName) + EscapeUnprintable(name));
        return;
    }
    // Only files of the four kinds, from the folder of their kind, and only while nothing else
    // is going on (serving means a download, which needs the handshakes to itself).
    const std::string localName = ModuleToLocalName(name);
    const int kind = ServedKind(localName);
    const std::string path = kind >= 0 && !servedFolders_[kind].empty()
                                 ? servedFolders_[kind] + localName
                                 : std::string();
    if (path.empty() || operationRunning_ || !PathExists(path) || IsDirectory(path)) {
        fx.sends.push_back(Handshake(kHandshakeCancel, 0));
        fx.Warn(std::string(msg::kRequestRefused) + EscapeUnprintable(name));
        return;
    }
    servePaths_.push_back(path);
    fx.work = true;
}

// EOF ends the file being received, and only that: an EOF with no file going on answers
// nothing. CANCEL ends the file being received, or refuses the request going on.
void FileDumpSession::OnHandshake(std::uint8_t code, Effects& fx) {
    fx.handshake = code;
    if (code == kHandshakeEof) {
        if (receiving_) {
            receiving_ = false;
            bool saved = false;
            if (!unsolicited_ && cancelRequested_) {
                // The user cancelled while the last packets were on their way, and they came
                // before the waiting request could end the reception: nothing of it stays.
                receiveFile_.Discard();
                fx.receptionFailed = true;
            } else if (!receiveFile_.Commit()) {
                fx.Warn(msg::kWriteUploadedFailed);
                fx.receptionFailed = true;
            } else {
                saved = true;
            }
            if (unsolicited_)
                fx.pushes.push_back(saved ? Effects::Push::Saved : Effects::Push::Failed);
            else
                fx.requestEnd = saved ? RequestEnd::Saved : RequestEnd::Failed;
            unsolicited_ = false;
            idle_ = true;
        }
        discarding_ = false;
        return;
    }
    // A module that asks us to wait is still busy with the request we gave up on: its answer
    // is still to be expected.
    if (code == kHandshakeWait && idle_ && lateAnswer_)
        lateAnswer_->until = Clock::now() + limits_.requestTimeout;
    if (code != kHandshakeCancel) return;
    if (receiving_) {
        // The module gives up on the file it is sending: nothing of it stays.
        if (AbandonReception())
            fx.pushes.push_back(Effects::Push::Failed);
        else
            fx.requestEnd = RequestEnd::CancelledByModule;
    } else if (!idle_ && listingDone_) {
        fx.requestEnd = RequestEnd::CancelledByModule;  // the module refuses what we asked for
    }
}

// A header while a listing runs: one file of the module. Every header is answered with
// CANCEL, which makes the module go on with the next; "#" ends the list.
void FileDumpSession::ListingStep(const std::string& name, std::uint32_t length, Effects& fx) {
    if (name == kListingEndName) {
        fx.listingEnded = true;
        // A listing ends without EOF; a file the module pushes after it was asked for by nobody
        // and goes to the backup folder, not silently into the folder of the last upload.
        idle_ = true;
    } else if (!name.starts_with('*') && IsSafeModuleName(name)) {
        names_.push_back(ModuleToLocalName(name));
        sizes_.push_back(SizeText(length));
    }
    fx.sends.push_back(Handshake(kHandshakeCancel, 0));
}

bool FileDumpSession::AbandonReception() {
    receiveFile_.Discard();
    receiving_ = false;
    discarding_ = true;
    const bool push = unsolicited_;
    unsolicited_ = false;
    return push;
}

// The handler refused or ended a reception with a message of its own: a request waiting for it
// ends now instead of at its time-out, and packets the module still sends for it are dropped.
void FileDumpSession::RefuseReception(Effects& fx) {
    if (AbandonReception()) fx.pushes.push_back(Effects::Push::Failed);
    fx.receptionFailed = true;
}

void FileDumpSession::Perform(Effects& fx) {
    if (fx.work) {
        // The worker starts with the module's first request: most sessions never serve one.
        if (!worker_.joinable()) worker_ = std::thread([this] { ServeLoop(); });
        workReady_.notify_one();
    }
    for (const Bytes& message : fx.sends) SendMessage(message);
    if (!fx.pushes.empty() || !fx.progress.empty()) {
        std::lock_guard lock(observerMutex_);
        if (observer_) {
            // A push starts before its first progress and ends after its last.
            using Push = Effects::Push;
            for (Push push : fx.pushes)
                if (push == Push::Started) observer_->OnUnsolicited(false);
            for (const auto& p : fx.progress) observer_->OnProgress(p.done, p.total);
            for (Push push : fx.pushes) {
                if (push == Push::Saved) observer_->OnUnsolicited(true);
                if (push == Push::Failed) observer_->OnUnsolicitedFailed();
            }
        }
    }
    // The receive thread never waits for anyone to read what it raises.
    for (const auto& shown : fx.messages) dialogs_.QueueMessage(shown.text, shown.kind);
    if (fx.handshake || fx.requestEnd || fx.probeAnswered || fx.listingEnded ||
        fx.receptionFailed) {
        {
            std::lock_guard lock(mutex_);
            if (fx.handshake && sending_) {
                // A module that floods us with handshakes cannot make the queue grow for ever.
                if (handshakes_.size() >= kMaxQueuedHandshakes) handshakes_.pop_front();
                handshakes_.push_back(fx.handshake);
            }
            if (fx.requestEnd) requestEnd_ = *fx.requestEnd;
            if (fx.probeAnswered) probeAnswered_ = true;
            if (fx.listingEnded) listingDone_ = true;
            if (fx.receptionFailed) receptionFailed_ = true;
        }
        changed_.notify_all();
    }
}

// ---------------------------------------------------------------------------------------------
// Blocking operations

bool FileDumpSession::ProbeDevice() {
    std::lock_guard operation(operationMutex_);
    OperationScope scope(*this);
    return Probe(limits_.probeSends);
}

bool FileDumpSession::ProbeDeviceBriefly(int sends) {
    std::lock_guard operation(operationMutex_);
    OperationScope scope(*this);
    return Probe(std::min(sends, limits_.probeSends));
}

// The probe goes out until the module echoes it, at most `sends` times, each followed by up to
// one interval of waiting for the echo.
bool FileDumpSession::Probe(int sends) {
    {
        std::lock_guard lock(mutex_);
        probeAnswered_ = false;
    }
    for (int sent = 0; sent < sends; ++sent) {
        Bytes probe;
        {
            std::lock_guard lock(mutex_);
            if (probeAnswered_ || cancelRequested_) break;
            probe = BuildProbe(deviceId_);
        }
        SendMessage(probe);
        std::unique_lock lock(mutex_);
        WaitUntil(changed_, lock, Clock::now() + limits_.probeInterval,
                  [this] { return probeAnswered_ || cancelRequested_; });
    }
    std::lock_guard lock(mutex_);
    return probeAnswered_;
}

bool FileDumpSession::GetFileNames(std::vector<std::string>& names,
                                   std::vector<std::string>& sizes) {
    std::lock_guard operation(operationMutex_);
    OperationScope scope(*this);
    names.clear();
    sizes.clear();
    if (!Probe(limits_.probeSends)) {
        if (!Cancelled()) Warn(msg::kConnectFailed);
        return false;
    }
    Bytes request;
    {
        std::lock_guard lock(mutex_);
        listingDone_ = false;
        names_.clear();
        sizes_.clear();
        idle_ = false;
        lateAnswer_.reset();
        request = BuildRequest(deviceId_, ownId_, OutgoingFileType(kListingRequestName),
                               WireName(kListingRequestName));
    }
    const auto deadline = Clock::now() + limits_.listingTimeout;
    SendMessage(request);
    std::unique_lock lock(mutex_);
    WaitUntil(changed_, lock, deadline, [this] { return listingDone_ || cancelRequested_; });
    if (listingDone_) {
        names = names_;
        sizes = sizes_;
        return true;
    }
    // A cancelled or timed-out listing is left running: the module's remaining headers are
    // still answered as listing headers (an extra CANCEL would only skip a name), and none
    // becomes a file; its "#" makes the engine idle as after any listing.
    if (cancelRequested_) return false;
    lock.unlock();
    dialogs_.ShowMessage(msg::kFileNamesTimeOver, MessageKind::Plain);
    return false;
}

bool FileDumpSession::RequestFile(const std::string& localName) {
    std::lock_guard operation(operationMutex_);
    OperationScope scope(*this);
    if (Cancelled()) return false;  // the run was stopped before: nothing goes out
    if (localName.empty()) {
        Warn(msg::kUploadEmptyName);
        return false;
    }
    const std::string moduleName = LocalToModuleName(localName);
    Bytes request;
    {
        std::lock_guard lock(mutex_);
        listingDone_ = true;
        receptionFailed_ = false;
        requestEnd_ = RequestEnd::None;
        requestedName_ = WireName(moduleName);
        lateAnswer_.reset();
        idle_ = false;  // the module's header now answers our request
        request =
            BuildRequest(deviceId_, ownId_, OutgoingFileType(moduleName), WireName(moduleName));
    }
    // The limit covers the whole file, from the request to its EOF.
    const auto deadline = Clock::now() + limits_.requestTimeout;
    SendMessage(request);

    std::unique_lock lock(mutex_);
    WaitUntil(changed_, lock, deadline, [this] {
        return requestEnd_ != RequestEnd::None || receptionFailed_ || cancelRequested_;
    });
    // However the request ends, the engine is idle afterwards: the module's next header is a
    // file it pushes on its own (or the late answer to this request, see below).
    idle_ = true;
    // The handler has shown why (a refused name, bad packets, a failed write).
    if (receptionFailed_ || requestEnd_ == RequestEnd::Failed) return false;
    if (requestEnd_ == RequestEnd::Saved) {
        lock.unlock();
        std::lock_guard observer(observerMutex_);
        if (observer_) observer_->OnFileReceived();
        return true;
    }
    // Whatever ends the request here, nothing of the file stays.
    const bool wasReceiving = receiving_;
    if (receiving_) AbandonReception();
    if (requestEnd_ == RequestEnd::CancelledByModule) {
        lock.unlock();
        Warn(msg::kRequestCanceled);
        return false;
    }
    const bool cancelled = cancelRequested_;
    // The module's answer may still come after we gave up (a busy module, a slow link): when
    // it comes soon, under the name asked for, it is turned away like one the user cancelled,
    // so a request reported as failed writes nothing.
    if (!wasReceiving)
        lateAnswer_ = LateAnswer{requestedName_, Clock::now() + limits_.requestTimeout};
    Bytes cancel = Handshake(kHandshakeCancel, 0);
    lock.unlock();
    // The module is told to stop when the user cancels, or when it is still sending the file.
    if (cancelled || wasReceiving) SendMessage(cancel);
    if (!cancelled) Warn(msg::kRequestTimeOver);
    return false;
}

bool FileDumpSession::SendFile(const std::string& path) {
    std::lock_guard operation(operationMutex_);
    OperationScope scope(*this);
    return Send(path);
}

bool FileDumpSession::Send(const std::string& path) {
    if (Cancelled()) return false;  // the run was stopped before: nothing goes out
    const auto data = ReadWholeFile(path);
    if (!data) {
        Warn(msg::kOpenFileFailed);
        return false;
    }
    const std::string moduleName = LocalToModuleNameForSend(FileNameOf(path));
    const std::size_t total = data->size();
    Bytes header;
    {
        std::lock_guard lock(mutex_);
        handshakes_.clear();
        sending_ = true;
        header = BuildHeader(deviceId_, ownId_, OutgoingFileType(moduleName),
                             static_cast<std::uint32_t>(total), WireName(moduleName));
    }
    // Whatever way the download ends, the handshakes after it are nobody's.
    struct SendingScope {
        FileDumpSession& session;
        ~SendingScope() {
            std::lock_guard lock(session.mutex_);
            session.sending_ = false;
            session.handshakes_.clear();
        }
    } sendingScope{*this};
    const auto cancelled = [this] {
        SendMessage(WithLock([this] { return Handshake(kHandshakeCancel, 0); }));
        return false;
    };
    const auto timedOut = [this] {
        Warn(msg::kDownloadTimeOver);
        return false;
    };
    const auto refused = [this] {
        Warn(msg::kTransmissionCanceled);
        return false;
    };

    // The header until its ACK; a WAIT pauses and sends it again, without restarting the clock.
    const auto headerDeadline = Clock::now() + limits_.downloadHeaderTimeout;
    SendMessage(header);
    for (bool accepted = false; !accepted;) {
        switch (AwaitHandshake(headerDeadline, false)) {
            case Answer::Ack:
                accepted = true;
                break;
            case Answer::Wait:
                if (!Pause()) return cancelled();
                if (Clock::now() >= headerDeadline) return timedOut();
                SendMessage(header);
                break;
            case Answer::Nak:
                break;
            case Answer::Cancel:
                return refused();
            case Answer::TimedOut:
                return timedOut();
            case Answer::Cancelled:
                return cancelled();
        }
    }
    Progress(0, total);

    // Packets of 112 bytes, the last one the rest, each until its ACK. A NAK sends the same
    // bytes again with a fresh clock; a WAIT pauses and keeps the clock.
    std::uint8_t number = 0;
    for (std::size_t offset = 0; offset < total; offset += kMaxPacketData) {
        const auto chunk = std::span<const std::uint8_t>(*data).subspan(
            offset, std::min(kMaxPacketData, total - offset));
        DropStaleAnswers();
        const Bytes packet = WithLock([&] { return BuildDataPacket(deviceId_, number, chunk); });
        auto deadline = Clock::now() + limits_.downloadPacketTimeout;
        SendMessage(packet);
        int naks = 0;
        for (bool acknowledged = false; !acknowledged;) {
            switch (AwaitHandshake(deadline, true)) {
                case Answer::Ack:
                    acknowledged = true;
                    break;
                case Answer::Nak:
                    // The module gets as many tries as we give it; a packet it refuses for
                    // ever ends the download.
                    if (++naks > limits_.maxBadPackets) {
                        SendMessage(WithLock([this] { return Handshake(kHandshakeCancel, 0); }));
                        Warn(msg::kPacketErrorFiveTimes);
                        return false;
                    }
                    deadline = Clock::now() + limits_.downloadPacketTimeout;
                    SendMessage(packet);
                    break;
                case Answer::Wait:
                    if (!Pause()) return cancelled();
                    if (Clock::now() >= deadline) return timedOut();
                    break;
                case Answer::Cancel:
                    return refused();
                case Answer::TimedOut:
                    return timedOut();
                case Answer::Cancelled:
                    return cancelled();
            }
        }
        number = NextPacketNumber(number);
        Progress(offset + chunk.size(), total);
    }
    // No answer is awaited for the EOF.
    SendMessage(WithLock([this] { return Handshake(kHandshakeEof, 0); }));
    return true;
}

// Waits for the module's answer to what was just sent, taking its handshakes in the order they
// came. Handshakes that are no answer at this step are let go; the clock is not restarted for
// them.
FileDumpSession::Answer FileDumpSession::AwaitHandshake(Clock::time_point deadline,
                                                        bool packetStep) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (cancelRequested_) return Answer::Cancelled;
        std::uint8_t code = 0;
        if (!handshakes_.empty()) {
            code = handshakes_.front();
            handshakes_.pop_front();
        }
        switch (code) {
            case kHandshakeAck:
                return Answer::Ack;
            case kHandshakeWait:
                return Answer::Wait;
            case kHandshakeCancel:
                return Answer::Cancel;
            case kHandshakeNak:
                if (packetStep) return Answer::Nak;
                break;
            default:
                break;
        }
        if (handshakes_.empty() && !WaitUntil(changed_, lock, deadline, [this] {
                return cancelRequested_ || !handshakes_.empty();
            }))
            return Answer::TimedOut;
    }
}

// A WAIT or CANCEL that came with the last packet's ACK still counts; a second ACK or a NAK
// of a packet already acknowledged does not answer the next one.
void FileDumpSession::DropStaleAnswers() {
    std::lock_guard lock(mutex_);
    std::erase_if(handshakes_,
                  [](std::uint8_t code) { return code == kHandshakeAck || code == kHandshakeNak; });
}

// The pause after a WAIT: a real pause, cut short only by a cancel. False when cancelled.
bool FileDumpSession::Pause() {
    std::unique_lock lock(mutex_);
    return !WaitUntil(changed_, lock, Clock::now() + limits_.waitPause,
                      [this] { return cancelRequested_; });
}

bool FileDumpSession::Cancelled() {
    std::lock_guard lock(mutex_);
    return cancelRequested_;
}

void FileDumpSession::ServeLoop() {
    for (;;) {
        std::string path;
        {
            std::unique_lock lock(mutex_);
            workReady_.wait(lock, [this] { return stopWorker_ || !servePaths_.empty(); });
            if (stopWorker_) return;
            path = std::move(servePaths_.front());
            servePaths_.pop_front();
        }
        std::lock_guard operation(operationMutex_);
        OperationScope scope(*this, OperationScope::For::Worker);
        tServingModule = true;
        Send(path);
    }
}

// ---------------------------------------------------------------------------------------------
// Helpers

void FileDumpSession::SendMessage(const Bytes& message) {
    // A message that does not go out is treated like one that gets no answer.
    if (!message.empty()) port_.SendLong(message);
}

Bytes FileDumpSession::Handshake(std::uint8_t code, std::uint8_t packet) {
    return BuildHandshake(deviceId_, code, packet);
}

void FileDumpSession::Warn(std::string_view text) {
    // A caller's operation waits for its messages to be read, as the pages' loops expect; the
    // worker serves the module and must not.
    if (tServingModule)
        dialogs_.QueueMessage(text, MessageKind::Warning);
    else
        dialogs_.ShowMessage(text, MessageKind::Warning);
}

void FileDumpSession::Progress(std::size_t done, std::size_t total) {
    std::lock_guard lock(observerMutex_);
    if (observer_) observer_->OnProgress(done, total);
}

}  // namespace veldo
