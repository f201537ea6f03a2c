#include "midi/FileDumpProtocol.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/Messages.h"
#include "common/Text.h"
#include "midi/FileDumpNames.h"

namespace veldo {

namespace {

// A module that floods us with handshakes during a download cannot make the queue grow for ever.
constexpr std::size_t kMaxQueuedHandshakes = 64;

// Names on the wire (without any extension): the module's header and what a request asked for.
bool SameWireName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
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

FileDumpProtocol::Message Warning(std::string_view text) {
    return {std::string(text), MessageKind::Warning};
}

FileDumpProtocol::Message Plain(std::string text) { return {std::move(text), MessageKind::Plain}; }

template <class T>
void AppendAll(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

void FileDumpProtocol::Output::Append(Output&& more) {
    AppendAll(files, std::move(more.files));
    AppendAll(sends, std::move(more.sends));
    AppendAll(events, std::move(more.events));
    AppendAll(messages, std::move(more.messages));
    if (more.moduleRequest) moduleRequest = std::move(more.moduleRequest);
    if (more.ended) ended = std::move(more.ended);
}

FileDumpProtocol::FileDumpProtocol(EngineLimits limits) : limits_(limits) {}

// ---------------------------------------------------------------------------------------------
// Operations

// A file the module was pushing cannot go on while we talk to it about something else.
void FileDumpProtocol::LeaveForOperation(Output& out) {
    if (InReception()) {
        Send(out, kHandshakeCancel);
        Abandon(out);
    }
    // Packets of a reception we ended are still dropped quietly during the next operation.
    dropStrays_ = dropStrays_ || phase_ == Phase::Discarding;
    cancelNoted_ = false;
    committing_ = false;
    download_ = Download{};
}

FileDumpProtocol::Output FileDumpProtocol::BeginProbe(TimePoint now, int sends) {
    Output out;
    if (sends <= 0) {
        End(out, false);
        return out;
    }
    out.sends.push_back(BuildProbe(deviceId_));
    probe_ = Probe{sends - 1, now + limits_.probeInterval};
    return out;
}

FileDumpProtocol::Output FileDumpProtocol::BeginListing(TimePoint now) {
    Output out;
    LeaveForOperation(out);
    late_.reset();
    names_.clear();
    sizes_.clear();
    listingDeadline_ = now + limits_.listingTimeout;
    phase_ = Phase::Listing;
    out.sends.push_back(BuildRequest(deviceId_, ownId_, OutgoingFileType(kListingRequestName),
                                     WireName(kListingRequestName)));
    return out;
}

FileDumpProtocol::Output FileDumpProtocol::BeginRequest(TimePoint now,
                                                        std::string_view moduleName) {
    Output out;
    LeaveForOperation(out);
    late_.reset();
    requestedName_ = WireName(moduleName);
    // The limit covers the whole file, from the request to its EOF.
    requestDeadline_ = now + limits_.requestTimeout;
    phase_ = Phase::Requested;
    out.sends.push_back(
        BuildRequest(deviceId_, ownId_, OutgoingFileType(moduleName), requestedName_));
    return out;
}

FileDumpProtocol::Output FileDumpProtocol::BeginSend(TimePoint now, std::string_view moduleName,
                                                     Bytes data) {
    Output out;
    LeaveForOperation(out);
    download_.header = BuildHeader(deviceId_, ownId_, OutgoingFileType(moduleName),
                                   static_cast<std::uint32_t>(data.size()), WireName(moduleName));
    download_.data = std::move(data);
    // A WAIT does not restart the header's clock.
    download_.headerDeadline = now + limits_.downloadHeaderTimeout;
    phase_ = Phase::Sending;
    out.sends.push_back(download_.header);
    return out;
}

FileDumpProtocol::Output FileDumpProtocol::Cancel(TimePoint now) {
    Output out;
    if (probe_) {
        probe_.reset();
        End(out, false);
        return out;
    }
    switch (phase_) {
        case Phase::Listing:
            // The module's remaining headers are still answered as listing headers (an extra
            // CANCEL would only skip a name), and none becomes a file.
            phase_ = Phase::ListingLeft;
            End(out, false);
            break;
        case Phase::Requested:
            Send(out, kHandshakeCancel);
            // The module may have answered before it heard of this: its header is turned away
            // when it comes soon under the name asked for.
            late_ = LateAnswer{requestedName_, now + limits_.requestTimeout};
            phase_ = Phase::Idle;
            End(out, false);
            break;
        case Phase::Receiving:
            if (committing_) break;  // the whole file is there: the commit ends the request
            Send(out, kHandshakeCancel);
            Abandon(out);
            phase_ = Phase::Discarding;
            End(out, false);
            break;
        case Phase::Sending:
            Send(out, kHandshakeCancel);
            phase_ = Phase::Idle;
            download_ = Download{};
            End(out, false);
            break;
        case Phase::Idle:
        case Phase::ListingLeft:
        case Phase::Pushed:
        case Phase::Discarding:
            break;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Input

FileDumpProtocol::Output FileDumpProtocol::Feed(std::span<const std::uint8_t> message,
                                                TimePoint now) {
    Output out;
    lastReceived_ = now;
    switch (ClassifyMessage(message, deviceId_)) {
        case WireKind::ProbeAnswer:
            if (probe_) {
                probe_.reset();
                End(out, true);
            }
            break;
        case WireKind::Invalid:
            out.messages.push_back(Warning(msg::kInvalidMessageFormat));
            break;
        case WireKind::Header:
            OnHeader(message, now, out);
            break;
        case WireKind::DataPacket:
            OnDataPacket(message, out);
            break;
        case WireKind::Request:
            OnRequest(message, out);
            break;
        case WireKind::Handshake:
            OnHandshake(message[3], now, out);
            break;
        case WireKind::Ignored:
            break;
    }
    return out;
}

FileDumpProtocol::Output FileDumpProtocol::Flush(TimePoint now) {
    Output out;
    if (phase_ == Phase::Sending) Drive(now, out);
    return out;
}

void FileDumpProtocol::OnHeader(std::span<const std::uint8_t> message, TimePoint now, Output& out) {
    const auto header = ParseHeader(message);
    if (!header) return;
    // The module is taking our file: it pushes none meanwhile.
    if (phase_ == Phase::Sending) return;
    // The module tells us who it is and whom it addressed; we answer accordingly.
    ownId_ = header->addressedId;
    deviceId_ = header->senderId;
    const bool listing = phase_ == Phase::Listing || phase_ == Phase::ListingLeft;
    if (!header->typeNumber) {
        Send(out, kHandshakeCancel);
        out.messages.push_back(Warning(msg::kInvalidFileType));
        if (!listing) Refuse(out);
        return;
    }
    if (listing) {
        OnListingHeader(header->name, header->length, out);
        return;
    }
    // A header in the middle of a file: the module gave that file up and starts another.
    if (InReception()) {
        Abandon(out);
        phase_ = phase_ == Phase::Receiving ? Phase::Requested : Phase::Idle;
    }
    dropStrays_ = false;
    announcedLength_ = header->length;
    // The name becomes part of a path: it has to be a plain file name.
    const std::string fileName = IsSafeModuleName(header->name)
                                     ? ReceiveFileName(header->name, *header->typeNumber)
                                     : std::string();
    const std::string wireName = WireName(header->name);
    if (late_ && now >= late_->until) late_.reset();
    if (IdleLike() && late_ && SameWireName(wireName, late_->name)) {
        // The module's answer to a request that ended before it came (cancelled, timed out),
        // sent before it heard of that: it is turned away quietly.
        late_.reset();
        Send(out, kHandshakeCancel);
        phase_ = Phase::Discarding;
        return;
    }
    if (fileName.empty()) {
        Send(out, kHandshakeCancel);
        out.messages.push_back(
            Warning(std::string(msg::kUnsafeModuleName) + EscapeUnprintable(header->name)));
        Refuse(out);
        return;
    }
    if (phase_ == Phase::Requested && !SameWireName(wireName, requestedName_)) {
        // A request is answered with the file asked for; another one would go into the upload
        // folder without the question the page asks before replacing a file.
        Send(out, kHandshakeCancel);
        out.messages.push_back(
            Warning(std::string(msg::kOtherFileSent) + EscapeUnprintable(header->name)));
        Refuse(out);
        return;
    }
    std::string folder;
    if (phase_ == Phase::Requested) {
        folder = receiveFolder_;
        phase_ = Phase::Receiving;
    } else {
        // Nothing was asked for: the module pushes a file, which goes to the backup folder.
        folder = backupFolder_;
        phase_ = Phase::Pushed;
        out.events.push_back({Event::Kind::PushStarted});
    }
    ++reception_;
    expectedPacket_ = 0;
    consecutiveErrors_ = 0;
    received_ = 0;
    committing_ = false;
    // The announced length is not trusted for anything: the file grows as its packets arrive.
    out.files.push_back({FileAction::Kind::Create, reception_, folder + fileName, {}, 0});
}

// A header while a listing runs: one file of the module. Every header is answered with CANCEL,
// which makes the module go on with the next; "#" ends the list.
void FileDumpProtocol::OnListingHeader(const std::string& name, std::uint32_t length, Output& out) {
    Send(out, kHandshakeCancel);
    if (name == kListingEndName) {
        if (phase_ == Phase::Listing) {
            End(out, true);
            out.ended->names = std::move(names_);
            out.ended->sizes = std::move(sizes_);
        }
        names_.clear();
        sizes_.clear();
        // A listing ends without EOF; a file the module pushes after it was asked for by
        // nobody and goes to the backup folder.
        phase_ = Phase::Idle;
    } else if (!name.starts_with('*') && IsSafeModuleName(name)) {
        names_.push_back(ModuleToLocalName(name));
        sizes_.push_back(SizeText(length));
    }
}

void FileDumpProtocol::OnDataPacket(std::span<const std::uint8_t> message, Output& out) {
    if (!InReception() || committing_) {
        // What the module still sends of a reception we ended ourselves is dropped quietly.
        if (phase_ == Phase::Discarding || dropStrays_ || committing_) return;
        Send(out, kHandshakeCancel);
        out.messages.push_back(Warning(msg::kPacketNotPrepared));
        return;
    }
    const auto packet = ParseDataPacket(message);
    if (!packet) return;
    bool bad = !packet->ok();
    if (packet->packetNumber != expectedPacket_) {
        out.messages.push_back(
            Plain(WithNumbers(msg::kPacketNumberMismatch, packet->packetNumber, expectedPacket_)));
        bad = true;
    }
    if (!bad) {
        consecutiveErrors_ = 0;
        expectedPacket_ = NextPacketNumber(expectedPacket_);
        // Once written, the ACK names the packet expected next.
        out.files.push_back({FileAction::Kind::Append,
                             reception_,
                             {},
                             Decode7Bit(packet->encoded),
                             expectedPacket_});
        return;
    }
    if (++consecutiveErrors_ <= limits_.maxBadPackets) {
        // The NAK names the packet still expected; the module sends it again.
        Send(out, kHandshakeNak, expectedPacket_);
        return;
    }
    Send(out, kHandshakeCancel);
    out.messages.push_back(Warning(msg::kPacketErrorFiveTimes));
    Refuse(out);
}

void FileDumpProtocol::OnRequest(std::span<const std::uint8_t> message, Output& out) {
    const auto request = ParseRequest(message);
    if (!request) return;
    ownId_ = request->addressedId;
    deviceId_ = request->senderId;
    const std::string& name = request->name;
    if (!IsSafeModuleName(name)) {
        Send(out, kHandshakeCancel);
        out.messages.push_back(
            Warning(std::string(msg::kUnsafeModuleName) + EscapeUnprintable(name)));
        return;
    }
    // Serving means a download, which needs the handshakes to itself: only while nothing else
    // is going on.
    if (!IdleLike()) {
        Output refusal = RefuseModuleRequest(name);
        out.Append(std::move(refusal));
        return;
    }
    out.moduleRequest = ModuleRequest{name, ModuleToLocalName(name)};
}

FileDumpProtocol::Output FileDumpProtocol::RefuseModuleRequest(std::string_view name) {
    Output out;
    Send(out, kHandshakeCancel);
    out.messages.push_back(Warning(std::string(msg::kRequestRefused) + EscapeUnprintable(name)));
    return out;
}

// EOF ends the file being received, and only that: an EOF with no file going on answers
// nothing. CANCEL ends the file being received, or refuses the request going on.
void FileDumpProtocol::OnHandshake(std::uint8_t code, TimePoint now, Output& out) {
    if (phase_ == Phase::Sending) {
        // Taken in order at the next step of the download (Flush, or the end of a pause).
        auto& queue = download_.handshakes;
        if (queue.size() >= kMaxQueuedHandshakes) queue.pop_front();
        queue.push_back(code);
        return;
    }
    switch (code) {
        case kHandshakeEof:
            dropStrays_ = false;
            if (InReception()) {
                if (committing_) return;
                if (phase_ == Phase::Receiving && cancelNoted_) {
                    // The person cancelled while the last packets were on their way: nothing
                    // of the file stays.
                    Abandon(out);
                    phase_ = Phase::Idle;
                    End(out, false);
                    return;
                }
                committing_ = true;
                out.files.push_back({FileAction::Kind::Commit, reception_, {}, {}, 0});
                return;
            }
            if (phase_ == Phase::Discarding) phase_ = Phase::Idle;
            return;
        case kHandshakeWait:
            // A module that asks us to wait is still busy with the request we gave up on: its
            // answer is still to be expected.
            if (IdleLike() && late_) late_->until = now + limits_.requestTimeout;
            return;
        case kHandshakeCancel:
            if (committing_) return;  // the file is complete: a CANCEL after its EOF is late
            if (phase_ == Phase::Receiving) {
                // The module gives up on the file it is sending: nothing of it stays.
                Abandon(out);
                phase_ = Phase::Discarding;
                End(out, false, Warning(msg::kRequestCanceled));
            } else if (phase_ == Phase::Pushed) {
                Abandon(out);
                phase_ = Phase::Discarding;
            } else if (phase_ == Phase::Requested) {
                phase_ = Phase::Idle;  // the module refuses what we asked for
                End(out, false, Warning(msg::kRequestCanceled));
            }
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Files, time, the input

FileDumpProtocol::Output FileDumpProtocol::FileDone(const FileAction& action, bool ok,
                                                    TimePoint now) {
    (void)now;
    Output out;
    if (action.reception != reception_ || !InReception()) return out;  // an earlier reception's
    switch (action.kind) {
        case FileAction::Kind::Create:
            if (ok) {
                Send(out, kHandshakeAck, 0);
                out.events.push_back({Event::Kind::Progress, 0, announcedLength_});
                break;
            }
            out.messages.push_back(Plain(std::string(msg::kCreateFileFailed) + action.path));
            Send(out, kHandshakeCancel);
            out.messages.push_back(Warning(msg::kOpenReceiveFileFailed));
            Refuse(out);
            break;
        case FileAction::Kind::Append:
            if (ok) {
                received_ += action.data.size();
                Send(out, kHandshakeAck, action.ack);
                out.events.push_back({Event::Kind::Progress, received_, announcedLength_});
                break;
            }
            Send(out, kHandshakeCancel);
            out.messages.push_back(Warning(msg::kWriteUploadedFailed));
            Refuse(out);
            break;
        case FileAction::Kind::Commit: {
            committing_ = false;
            if (!ok) out.messages.push_back(Warning(msg::kWriteUploadedFailed));
            if (phase_ == Phase::Pushed)
                out.events.push_back({ok ? Event::Kind::PushSaved : Event::Kind::PushFailed});
            else
                End(out, ok);
            phase_ = Phase::Idle;
            break;
        }
        case FileAction::Kind::Abandon:
            break;
    }
    return out;
}

std::optional<FileDumpProtocol::TimePoint> FileDumpProtocol::NextDeadline() const {
    std::optional<TimePoint> next;
    const auto consider = [&next](TimePoint at) {
        if (!next || at < *next) next = at;
    };
    if (late_) consider(late_->until);
    if (probe_) consider(probe_->next);
    switch (phase_) {
        case Phase::Listing:
            consider(listingDeadline_);
            break;
        case Phase::Requested:
            consider(requestDeadline_);
            break;
        case Phase::Receiving:
            if (!committing_) consider(requestDeadline_);
            break;
        case Phase::Pushed:
            // A file the module pushes has to keep coming: the module is given the download
            // time limit for each message, as we are given it for each packet we send.
            if (!committing_) consider(lastReceived_ + limits_.downloadPacketTimeout);
            break;
        case Phase::Sending:
            if (download_.pauseUntil)
                consider(*download_.pauseUntil);
            else
                consider(download_.headerAccepted ? download_.deadline : download_.headerDeadline);
            break;
        case Phase::Idle:
        case Phase::ListingLeft:
        case Phase::Discarding:
            break;
    }
    return next;
}

FileDumpProtocol::Output FileDumpProtocol::OnDeadline(TimePoint now) {
    Output out;
    if (late_ && now >= late_->until) late_.reset();
    if (probe_ && now >= probe_->next) {
        if (probe_->sendsLeft > 0) {
            --probe_->sendsLeft;
            probe_->next = now + limits_.probeInterval;
            out.sends.push_back(BuildProbe(deviceId_));
        } else {
            probe_.reset();
            End(out, false);
        }
    }
    switch (phase_) {
        case Phase::Listing:
            if (now < listingDeadline_) break;
            phase_ = Phase::ListingLeft;
            End(out, false, Plain(std::string(msg::kFileNamesTimeOver)));
            break;
        case Phase::Requested:
            if (now < requestDeadline_) break;
            // The module's answer may still come after we gave up (a busy module, a slow
            // link): when it comes soon, under the name asked for, it is turned away.
            late_ = LateAnswer{requestedName_, now + limits_.requestTimeout};
            phase_ = Phase::Idle;
            End(out, false, Warning(msg::kRequestTimeOver));
            break;
        case Phase::Receiving:
            if (committing_ || now < requestDeadline_) break;
            // The module is still sending the file: it is told to stop.
            Send(out, kHandshakeCancel);
            Abandon(out);
            phase_ = Phase::Discarding;
            End(out, false, Warning(msg::kRequestTimeOver));
            break;
        case Phase::Pushed:
            if (committing_ || now < lastReceived_ + limits_.downloadPacketTimeout) break;
            Send(out, kHandshakeCancel);
            out.messages.push_back(Warning(msg::kDownloadTimeOver));
            Abandon(out);
            phase_ = Phase::Discarding;
            break;
        case Phase::Sending:
            Drive(now, out);
            break;
        case Phase::Idle:
        case Phase::ListingLeft:
        case Phase::Discarding:
            break;
    }
    return out;
}

FileDumpProtocol::Output FileDumpProtocol::InputClosed() {
    Output out;
    // Nothing more of a file the module was pushing can come: it is dropped, and its end told.
    if (phase_ == Phase::Pushed) {
        Abandon(out);
        phase_ = Phase::Idle;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The download

// Takes the module's handshakes in the order they came. Handshakes that are no answer at this
// step are let go; the clock is not restarted for them.
void FileDumpProtocol::Drive(TimePoint now, Output& out) {
    Download& d = download_;
    const auto finish = [&](bool ok, std::optional<Message> message) {
        phase_ = Phase::Idle;
        d = Download{};
        End(out, ok, std::move(message));
    };
    const auto timedOut = [&] { finish(false, Warning(msg::kDownloadTimeOver)); };
    while (phase_ == Phase::Sending) {
        if (d.pauseUntil) {
            // The pause after a WAIT is a real pause; the step's clock goes on meanwhile.
            if (now < *d.pauseUntil) return;
            d.pauseUntil.reset();
            if (!d.headerAccepted) {
                if (now >= d.headerDeadline) return timedOut();
                out.sends.push_back(d.header);  // a WAIT on the header: it goes out again
            } else if (now >= d.deadline) {
                return timedOut();
            }
        }
        if (d.handshakes.empty()) {
            if (now >= (d.headerAccepted ? d.deadline : d.headerDeadline)) timedOut();
            return;
        }
        const std::uint8_t code = d.handshakes.front();
        d.handshakes.pop_front();
        switch (code) {
            case kHandshakeAck:
                if (d.headerAccepted) {
                    const std::size_t chunk = std::min(kMaxPacketData, d.data.size() - d.offset);
                    d.offset += chunk;
                    d.number = NextPacketNumber(d.number);
                } else {
                    d.headerAccepted = true;
                }
                out.events.push_back({Event::Kind::Progress, d.offset, d.data.size()});
                SendPacket(now, out);
                break;
            case kHandshakeNak:
                if (!d.headerAccepted) break;  // a NAK answers no header
                // The module gets as many tries as we give it; a packet it refuses for ever
                // ends the download.
                if (++d.naks > limits_.maxBadPackets) {
                    Send(out, kHandshakeCancel);
                    return finish(false, Warning(msg::kPacketErrorFiveTimes));
                }
                d.deadline = now + limits_.downloadPacketTimeout;
                out.sends.push_back(BuildDataPacket(
                    deviceId_, d.number,
                    std::span<const std::uint8_t>(d.data).subspan(
                        d.offset, std::min(kMaxPacketData, d.data.size() - d.offset))));
                break;
            case kHandshakeWait:
                d.pauseUntil = now + limits_.waitPause;
                break;
            case kHandshakeCancel:
                return finish(false, Warning(msg::kTransmissionCanceled));
            default:
                break;
        }
    }
}

// The packet at the current offset (112 bytes, the last one the rest), or EOF after the last.
void FileDumpProtocol::SendPacket(TimePoint now, Output& out) {
    Download& d = download_;
    // ACKs and NAKs still queued answered an earlier step; a WAIT or CANCEL still counts.
    std::erase_if(d.handshakes,
                  [](std::uint8_t code) { return code == kHandshakeAck || code == kHandshakeNak; });
    if (d.offset >= d.data.size()) {
        // No answer is awaited for the EOF.
        Send(out, kHandshakeEof);
        phase_ = Phase::Idle;
        d = Download{};
        End(out, true);
        return;
    }
    d.naks = 0;
    d.deadline = now + limits_.downloadPacketTimeout;
    out.sends.push_back(
        BuildDataPacket(deviceId_, d.number,
                        std::span<const std::uint8_t>(d.data).subspan(
                            d.offset, std::min(kMaxPacketData, d.data.size() - d.offset))));
}

// ---------------------------------------------------------------------------------------------
// Helpers

void FileDumpProtocol::Refuse(Output& out) {
    const bool request = InRequest();
    if (InReception()) Abandon(out);
    if (request) End(out, false);
    phase_ = Phase::Discarding;
}

void FileDumpProtocol::Abandon(Output& out) {
    out.files.push_back({FileAction::Kind::Abandon, reception_, {}, {}, 0});
    if (phase_ == Phase::Pushed) out.events.push_back({Event::Kind::PushFailed});
    committing_ = false;
}

void FileDumpProtocol::End(Output& out, bool ok, std::optional<Message> message) {
    out.ended = Ended{ok, std::move(message), {}, {}};
    cancelNoted_ = false;
}

Bytes FileDumpProtocol::Handshake(std::uint8_t code, std::uint8_t packet) const {
    return BuildHandshake(deviceId_, code, packet);
}

void FileDumpProtocol::Send(Output& out, std::uint8_t code, std::uint8_t packet) const {
    out.sends.push_back(Handshake(code, packet));
}

}  // namespace veldo
