#pragma once
// How long the transfer engine waits for the module and how often it tries again. The defaults
// are the module's own pace; tests shorten them, and veldoctl stretches them for slow links.

#include <chrono>
#include <cmath>

namespace veldo {

struct EngineLimits {
    // The probe goes out every interval until the module echoes it, at most `probeSends` times.
    std::chrono::milliseconds probeInterval{50};
    int probeSends = 21;
    // A requested file, from the request to its EOF (the whole file, not per packet).
    std::chrono::milliseconds requestTimeout{2000};
    // A listing, from the request to the header named "#".
    std::chrono::milliseconds listingTimeout{20000};
    // A download's header until its ACK, counted from the first send (a WAIT does not restart
    // it), and each data packet until its ACK, counted from its last send.
    std::chrono::milliseconds downloadHeaderTimeout{5000};
    std::chrono::milliseconds downloadPacketTimeout{5000};
    // The pause after the module answers WAIT.
    std::chrono::milliseconds waitPause{20};
    // Bad data packets in a row that are answered with NAK; the next one cancels the reception.
    // A download takes as many NAKs for one packet before it gives up.
    int maxBadPackets = 5;

    // The same limits with every time-out multiplied by `factor` (the probe's time-out is its
    // interval times its count, so the interval scales too). Counts and the WAIT pause stay.
    EngineLimits Scaled(double factor) const {
        EngineLimits scaled = *this;
        scaled.probeInterval = Scale(probeInterval, factor);
        scaled.requestTimeout = Scale(requestTimeout, factor);
        scaled.listingTimeout = Scale(listingTimeout, factor);
        scaled.downloadHeaderTimeout = Scale(downloadHeaderTimeout, factor);
        scaled.downloadPacketTimeout = Scale(downloadPacketTimeout, factor);
        return scaled;
    }

private:
    // Rounded to whole milliseconds; a limit never shrinks to nothing.
    static std::chrono::milliseconds Scale(std::chrono::milliseconds limit, double factor) {
        if (!(factor > 0)) return limit;
        const double ms = std::round(static_cast<double>(limit.count()) * factor);
        return std::chrono::milliseconds(ms < 1 ? 1 : static_cast<long long>(ms));
    }
};

}  // namespace veldo
