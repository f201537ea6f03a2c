#include "midi/FileDumpSession.h"

#include <algorithm>
#include <utility>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/UserDialogs.h"
#include "midi/FileDumpNames.h"
#include "midi/MidiPort.h"
#include "midi/SysExAssembler.h"

namespace veldo {

namespace {

// True on the worker thread that serves the module's requests (it only ever does that).
thread_local bool tServingModule = false;

// While this thread is inside a send: what it is asked to send meanwhile (a backend that hands
// the answer to our handler from inside the send, whose answer makes us send again) goes out
// after it, in order, instead of into a port that is still sending.
thread_local std::vector<Bytes>* tSendsAfter = nullptr;

// Folder strings end in '/' so that names are appended directly; an empty one stays empty.
std::string AsFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

// How much of a received file is gathered before it is written.
constexpr std::size_t kGatheredWrite = 4096;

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
    : port_(port), dialogs_(dialogs), limits_(limits), protocol_(limits) {}

FileDumpSession::~FileDumpSession() {
    CloseInput();
    {
        std::lock_guard lock(mutex_);
        stopWorker_ = true;
        cancelRequested_ = true;
        protocol_.NoteCancel();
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
    Output out;
    {
        std::lock_guard lock(mutex_);
        out = protocol_.InputClosed();
    }
    Perform(std::move(out));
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

// Feeds every message received, then lets the protocol take the step that waited for the input
// so far (a download's next packet), then hands it the deadlines that have passed (a push that
// stalls, the pause after a WAIT).
void FileDumpSession::ReceiveLoop() {
    SysExAssembler assembler;
    Bytes chunk;
    for (;;) {
        std::optional<Clock::time_point> deadline;
        {
            std::lock_guard lock(mutex_);
            deadline = protocol_.NextDeadline();
        }
        if (deadline)
            input_.WaitUntil(*deadline);
        else
            input_.Wait();
        if (stopReceive_) return;
        bool received = false;
        while (input_.Pop(chunk)) {
            for (const Bytes& message : assembler.Feed(chunk)) {
                received = true;
                Perform(Step([&] { return protocol_.Feed(message, Clock::now()); }));
                if (stopReceive_) return;
            }
        }
        Perform(Step([&] {
            const auto now = Clock::now();
            Output out;
            if (received) out = protocol_.Flush(now);
            const auto due = protocol_.NextDeadline();
            if (due && now >= *due) out.Append(protocol_.OnDeadline(now));
            return out;
        }));
    }
}

// A step that brings a deadline nearer (the pause after a WAIT) wakes the waiting operation,
// which may be sleeping until a later one.
template <class F>
FileDumpProtocol::Output FileDumpSession::Step(F step) {
    Output out;
    bool nearer = false;
    {
        std::lock_guard lock(mutex_);
        const auto before = protocol_.NextDeadline();
        out = step();
        const auto after = protocol_.NextDeadline();
        nearer = after && (!before || *after < *before);
    }
    if (nearer) changed_.notify_all();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Settings

void FileDumpSession::SetObserver(FileDumpObserver* observer) {
    std::lock_guard lock(observerMutex_);
    observer_ = observer;
}

void FileDumpSession::SetBackupFolder(std::string folder) {
    std::lock_guard lock(mutex_);
    protocol_.SetBackupFolder(AsFolder(std::move(folder)));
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
    protocol_.SetReceiveFolder(AsFolder(folder));
}

void FileDumpSession::SetRunToken(std::stop_token token) {
    std::lock_guard lock(mutex_);
    runToken_ = std::move(token);
}

void FileDumpSession::RequestCancel() {
    {
        std::lock_guard lock(mutex_);
        cancelRequested_ = true;
        protocol_.NoteCancel();
    }
    changed_.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Driving the protocol

void FileDumpSession::HandleMessage(std::span<const std::uint8_t> message) {
    Perform(Step([&] {
        const auto now = Clock::now();
        Output out = protocol_.Feed(message, now);
        out.Append(protocol_.Flush(now));
        return out;
    }));
}

void FileDumpSession::Perform(Output out) {
    if (!out.files.empty()) {
        std::lock_guard files(fileMutex_);
        // A Create, Append or Commit is answered by what the protocol makes of its result,
        // which may ask for more (an Abandon after a failed write).
        for (std::size_t i = 0; i < out.files.size(); ++i) {
            const FileDumpProtocol::FileAction action = std::move(out.files[i]);
            const bool ok = CarryOut(action);
            if (action.kind == FileDumpProtocol::FileAction::Kind::Abandon) continue;
            Output more;
            {
                std::lock_guard lock(mutex_);
                more = protocol_.FileDone(action, ok, Clock::now());
            }
            out.Append(std::move(more));
        }
    }
    for (const Bytes& message : out.sends) SendMessage(message);
    if (out.moduleRequest) Serve(*out.moduleRequest);
    if (!out.events.empty()) {
        std::lock_guard lock(observerMutex_);
        if (observer_) {
            using Kind = FileDumpProtocol::Event::Kind;
            for (const auto& event : out.events) {
                switch (event.kind) {
                    case Kind::PushStarted:
                        observer_->OnUnsolicited(false);
                        break;
                    case Kind::PushSaved:
                        observer_->OnUnsolicited(true);
                        break;
                    case Kind::PushFailed:
                        observer_->OnUnsolicitedFailed();
                        break;
                    case Kind::Progress:
                        observer_->OnProgress(event.done, event.total);
                        break;
                }
            }
        }
    }
    // The threads that handle the module's messages never wait for anyone to read them.
    for (const auto& shown : out.messages) dialogs_.QueueMessage(shown.text, shown.kind);
    if (out.ended) {
        {
            std::lock_guard lock(mutex_);
            ended_ = std::move(out.ended);
        }
        changed_.notify_all();
    }
}

// Each action belongs to one reception; one of an earlier reception touches nothing. Packets are
// gathered and written a few kilobytes at a time (a system call for each 112 bytes was most of
// what a packet cost us); a write that fails is reported with the packet or EOF that made it.
bool FileDumpSession::CarryOut(const FileDumpProtocol::FileAction& action) {
    using Kind = FileDumpProtocol::FileAction::Kind;
    const auto writeGathered = [this] {
        const bool written = gathered_.empty() || receiveFile_.Append(gathered_);
        gathered_.clear();
        return written;
    };
    const bool current = action.reception == fileReception_;
    switch (action.kind) {
        case Kind::Create:
            // The file goes to a temporary file beside the target; one still in progress is
            // dropped.
            fileReception_ = action.reception;
            gathered_.clear();
            return receiveFile_.Create(action.path);
        case Kind::Append:
            if (!current || !receiveFile_.IsOpen()) return false;
            gathered_.insert(gathered_.end(), action.data.begin(), action.data.end());
            return gathered_.size() < kGatheredWrite || writeGathered();
        case Kind::Commit:
            if (!current) return false;
            if (!writeGathered()) {
                receiveFile_.Discard();
                return false;
            }
            return receiveFile_.Commit();
        case Kind::Abandon:
            if (current) {
                gathered_.clear();
                receiveFile_.Discard();
            }
            return true;
    }
    return false;
}

// Only files of the four kinds, from the folder of their kind, and only while no operation of
// ours runs.
void FileDumpSession::Serve(const FileDumpProtocol::ModuleRequest& request) {
    std::string path;
    bool busy = false;
    {
        std::lock_guard lock(mutex_);
        const int kind = ServedKind(request.localName);
        if (kind >= 0 && !servedFolders_[kind].empty())
            path = servedFolders_[kind] + request.localName;
        busy = operationRunning_;
    }
    if (path.empty() || busy || !PathExists(path) || IsDirectory(path)) {
        Output refusal;
        {
            std::lock_guard lock(mutex_);
            refusal = protocol_.RefuseModuleRequest(request.name);
        }
        Perform(std::move(refusal));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        servePaths_.push_back(path);
        // The worker starts with the module's first request: most sessions never serve one.
        if (!worker_.joinable()) worker_ = std::thread([this] { ServeLoop(); });
    }
    workReady_.notify_one();
}

template <class Begin>
FileDumpProtocol::Ended FileDumpSession::Run(Begin begin) {
    Output out;
    {
        std::lock_guard lock(mutex_);
        // An operation cancelled before it begins says nothing to the module.
        if (cancelRequested_) return Ended{};
        ended_.reset();
        out = begin(Clock::now());
    }
    Perform(std::move(out));
    return AwaitEnd();
}

// The receive thread drives the exchange as the module answers; the waiting caller hands the
// protocol the deadlines of its operation and the cancel, and takes the end.
FileDumpProtocol::Ended FileDumpSession::AwaitEnd() {
    std::unique_lock lock(mutex_);
    bool cancelled = false;
    for (;;) {
        if (ended_) {
            Ended ended = std::move(*ended_);
            ended_.reset();
            return ended;
        }
        const auto now = Clock::now();
        Output out;
        if (cancelRequested_ && !cancelled) {
            cancelled = true;
            out = protocol_.Cancel(now);
        } else if (const auto deadline = protocol_.NextDeadline(); deadline && now >= *deadline) {
            out = protocol_.OnDeadline(now);
        } else {
            const auto woken = [&] {
                const auto next = protocol_.NextDeadline();
                return ended_.has_value() || (cancelRequested_ && !cancelled) ||
                       (next && (!deadline || *next < *deadline));
            };
            if (deadline)
                changed_.wait_until(lock, *deadline, woken);
            else
                changed_.wait(lock, woken);
            continue;
        }
        lock.unlock();
        Perform(std::move(out));
        lock.lock();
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
// one interval of waiting for the echo. Without an open output (none chosen, or the module's
// ports gone and closed) nothing can reach the module: the probe fails at once rather than
// after all its intervals.
bool FileDumpSession::Probe(int sends) {
    if (!port_.IsOutputOpen()) return false;
    return Run([&](Clock::time_point now) { return protocol_.BeginProbe(now, sends); }).ok;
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
    Ended ended = Run([&](Clock::time_point now) { return protocol_.BeginListing(now); });
    if (ended.ok) {
        names = std::move(ended.names);
        sizes = std::move(ended.sizes);
        return true;
    }
    if (ended.message && !Cancelled()) Report(*ended.message);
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
    const Ended ended =
        Run([&](Clock::time_point now) { return protocol_.BeginRequest(now, moduleName); });
    if (ended.ok) {
        std::lock_guard observer(observerMutex_);
        if (observer_) observer_->OnFileReceived();
        return true;
    }
    // A request that failed for a reason of the exchange's own has queued its message already.
    if (ended.message) Report(*ended.message);
    return false;
}

bool FileDumpSession::SendFile(const std::string& path) {
    std::lock_guard operation(operationMutex_);
    OperationScope scope(*this);
    return Send(path);
}

bool FileDumpSession::Send(const std::string& path) {
    if (Cancelled()) return false;  // the run was stopped before: nothing goes out
    auto data = ReadWholeFile(path);
    if (!data) {
        Warn(msg::kOpenFileFailed);
        return false;
    }
    const std::string moduleName = LocalToModuleNameForSend(FileNameOf(path));
    const Ended ended = Run([&](Clock::time_point now) {
        return protocol_.BeginSend(now, moduleName, std::move(*data));
    });
    if (!ended.ok && ended.message) Report(*ended.message);
    return ended.ok;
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
    if (message.empty()) return;
    if (tSendsAfter) {
        tSendsAfter->push_back(message);
        return;
    }
    std::vector<Bytes> after;
    tSendsAfter = &after;
    port_.SendLong(message);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Bytes next = std::move(after[i]);
        port_.SendLong(next);
    }
    tSendsAfter = nullptr;
}

void FileDumpSession::Warn(std::string_view text) {
    Report({std::string(text), MessageKind::Warning});
}

void FileDumpSession::Report(const FileDumpProtocol::Message& message) {
    if (tServingModule)
        dialogs_.QueueMessage(message.text, message.kind);
    else
        dialogs_.ShowMessage(message.text, message.kind);
}

}  // namespace veldo
