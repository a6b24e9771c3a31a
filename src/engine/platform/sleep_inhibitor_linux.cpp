/*
 * Holds a logind inhibitor lock, which arrives as a file descriptor in an asynchronous reply. Two
 * things decide the state: whether the lock is wanted, and the descriptor itself. A reply stores
 * its descriptor only while the lock is still wanted, so acquire() followed at once by release()
 * ends with none held. Failures are logged and leave the program running without the lock.
 */
#include "platform/sleep_inhibitor.h"

#include "engine_texts.h"

#include "platform_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Said once for the whole program, not at every run.
std::atomic_bool missingReported{false};

void report_missing(const QString &reason)
{
    // The exchange sets the flag and reads its old value in one step, so just one caller logs even
    // if several threads fail together.
    if (!missingReported.exchange(true))
        qCWarning(lcPlatform).noquote() << "running without a sleep inhibitor:" << reason;
}

} // namespace

struct SleepInhibitor::Private
{
    QString busAddress;
    bool wanted = false;
    QDBusUnixFileDescriptor lock; // logind keeps the machine awake while this is open
    std::unique_ptr<QDBusPendingCallWatcher> pending;

    QDBusConnection bus() const
    {
        if (busAddress.isEmpty())
            return QDBusConnection::systemBus();
        return QDBusConnection::connectToBus(busAddress, u"quorvane-inhibitor "_s + busAddress);
    }
};

SleepInhibitor::SleepInhibitor(const QString &busAddress)
    : d(std::make_unique<Private>())
{
    d->busAddress = busAddress;
}

// Destroying the private part closes the descriptor and deletes a pending watcher, so no late
// reply can reach this object.
SleepInhibitor::~SleepInhibitor() = default;

void SleepInhibitor::acquire()
{
    if (d->wanted)
        return;
    // Stays set even if the call fails, so another acquire() does nothing until release() has
    // cleared it.
    d->wanted = true;
    QDBusConnection bus = d->bus();
    if (!bus.isConnected()) {
        report_missing(bus.lastError().message());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                                       u"org.freedesktop.login1.Manager"_s, u"Inhibit"_s);
    call << u"sleep:idle"_s << u"Quorvane"_s << EngineText::InhibitWhy << u"block"_s;
    // Asked without waiting; an answer that comes after the run has ended is let go.
    d->pending = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call));
    QObject::connect(d->pending.get(), &QDBusPendingCallWatcher::finished, d->pending.get(),
                     [this](QDBusPendingCallWatcher *watcher) {
                         const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
                         if (reply.isError())
                             report_missing(reply.error().message());
                         else if (d->wanted)
                             d->lock = reply.value();
                         // The watcher is still emitting its signal here, so it must not be
                         // deleted on the spot: ownership is given up and the event loop deletes
                         // it.
                         d->pending.release()->deleteLater();
                     });
}

void SleepInhibitor::release()
{
    d->wanted = false;
    // Closing our copy of the descriptor gives the lock back.
    d->lock = QDBusUnixFileDescriptor();
}
