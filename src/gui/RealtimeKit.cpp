/*
 * Asks the RealtimeKit daemon on the system D-Bus to give one of this process's threads SCHED_FIFO
 * priority. First the process's real-time CPU limit is set, then the daemon's MaxRealtimePriority
 * property is read, and the request is clamped to it. Each D-Bus call blocks for at most
 * kCallTimeoutMs.
 */
#include "RealtimeKit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <algorithm>

#include "player/ThreadPriority.h"

namespace veldo::gui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString kInterface = QStringLiteral("org.freedesktop.RealtimeKit1");
constexpr int kCallTimeoutMs = 1000;
// RealtimeKit's own ceiling for RLIMIT_RTTIME is 200 ms.
constexpr long kRealtimeCpuLimitUs = 200000;

// A property of RealtimeKit's interface; `fallback` when it cannot be read.
int Property(QDBusConnection& bus, const QString& name, int fallback) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, kCallTimeoutMs);
    // An error reply or an empty reply yields the fallback.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return fallback;
    bool ok = false;
    // Properties.Get returns its value wrapped in a variant, so it is unwrapped before conversion.
    const int value = reply.arguments().first().value<QDBusVariant>().variant().toInt(&ok);
    return ok ? value : fallback;
}

}  // namespace

bool MakeThreadRealtime(long tid, int priority) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    // RealtimeKit refuses processes that have no RLIMIT_RTTIME set within its ceiling, so the
    // limit is set before asking.
    if (!LimitRealtimeCpu(kRealtimeCpuLimitUs)) return false;
    // The fallback is the requested priority itself, so an unreadable ceiling leaves the request
    // unclamped from above.
    const int ceiling = Property(bus, QStringLiteral("MaxRealtimePriority"), priority);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("MakeThreadRealtime"));
    call << static_cast<qulonglong>(tid)
         << static_cast<uint>(std::clamp(priority, 1, std::max(1, ceiling)));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace veldo::gui
