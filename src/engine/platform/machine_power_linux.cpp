/*
 * Asks logind over D-Bus what it allows and passes on requests to sleep or power off. A query
 * sends two calls in turn, the second from the first one's handler, and emits one combined answer
 * once both replies are in. Each call gets a watcher owned by this object, so destroying the
 * object drops the answers still due. Without a bus the signal is emitted before the method
 * returns, so receivers must be connected before calling.
 */
#include "platform/machine_power.h"

#include "engine_texts.h"
#include "platform_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {

// logind's answer to CanPowerOff or CanSuspend: "yes", "challenge" (polkit will ask),
// "no" (not for this user) or "na" (not here at all).
bool allowed(const QString &answer)
{
    return answer == "yes"_L1 || answer == "challenge"_L1;
}

// An allowed action needs no reason, so "challenge" gives an empty string. "no" gives the first
// text; "na" and unfamiliar answers give the second.
QString why_not(const QString &answer, const QString &notAllowed, const QString &unsupported)
{
    if (allowed(answer))
        return {};
    return answer == "no"_L1 ? notAllowed : unsupported;
}

class LogindPower : public MachinePower
{
public:
    explicit LogindPower(const QString &busAddress)
        : m_busAddress(busAddress)
    {
    }

    void query_abilities() override
    {
        QDBusConnection bus = this->bus();
        if (!bus.isConnected()) {
            qCWarning(lcPlatform).noquote() << "no system bus for logind:" << bus.lastError().message();
            emit abilities_known(missing());
            return;
        }
        auto *sleep = watch(bus.asyncCall(manager_call(u"CanSuspend"_s)));
        // The lambda keeps its own copy of the connection, because the local one is gone when the
        // reply arrives.
        connect(sleep, &QDBusPendingCallWatcher::finished, this, [this, bus](QDBusPendingCallWatcher *sleepWatcher) {
            const QDBusPendingReply<QString> sleepReply = *sleepWatcher;
            auto *off = watch(bus.asyncCall(manager_call(u"CanPowerOff"_s)));
            // The first reply is captured by value: its watcher is deleted before the second
            // answer need have come.
            connect(off, &QDBusPendingCallWatcher::finished, this, [this, sleepReply](QDBusPendingCallWatcher *offWatcher) {
                const QDBusPendingReply<QString> offReply = *offWatcher;
                // One failed reply makes both actions unavailable, even if the other was answered.
                // The first call's error takes precedence in the log.
                if (sleepReply.isError() || offReply.isError()) {
                    const QDBusError error = sleepReply.isError() ? sleepReply.error() : offReply.error();
                    qCWarning(lcPlatform).noquote() << "logind did not say what it allows:" << error.message();
                    emit abilities_known(missing());
                    return;
                }
                PowerAbilities abilities;
                abilities.sleep = allowed(sleepReply.value());
                abilities.powerOff = allowed(offReply.value());
                abilities.sleepWhyNot =
                    why_not(sleepReply.value(), EngineText::SleepNotAllowed, EngineText::SleepUnsupported);
                abilities.powerOffWhyNot =
                    why_not(offReply.value(), EngineText::PowerOffNotAllowed, EngineText::PowerOffUnsupported);
                emit abilities_known(abilities);
            });
        });
    }

    void request(PowerAction action) override
    {
        QDBusConnection bus = this->bus();
        if (!bus.isConnected()) {
            emit refused(action, bus.lastError().message());
            return;
        }
        QDBusMessage call = manager_call(action == PowerAction::PowerOff ? u"PowerOff"_s : u"Suspend"_s);
        call << true; // interactive: polkit may ask the user
        auto *watcher = watch(bus.asyncCall(call));
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, action](QDBusPendingCallWatcher *done) {
            const QDBusPendingReply<> reply = *done;
            // The reply carries no value, so the absence of an error is the whole acceptance.
            if (reply.isError()) {
                qCWarning(lcPlatform).noquote() << "logind refused:" << reply.error().message();
                emit refused(action, reply.error().message());
            } else {
                emit accepted(action);
            }
        });
    }

private:
    static PowerAbilities missing()
    {
        return {false, false, EngineText::PowerServiceMissing, EngineText::PowerServiceMissing};
    }

    static QDBusMessage manager_call(const QString &method)
    {
        return QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                              u"org.freedesktop.login1.Manager"_s, method);
    }

    QDBusPendingCallWatcher *watch(const QDBusPendingCall &call)
    {
        auto *watcher = new QDBusPendingCallWatcher(call, this);
        // Deletion waits for the event loop, so handlers connected after this one can still read
        // the reply from the watcher.
        connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
        return watcher;
    }

    QDBusConnection bus() const
    {
        if (m_busAddress.isEmpty())
            return QDBusConnection::systemBus();
        // Qt keeps connections by name and hands back an existing one for a known name. With the
        // address in the name, two addresses never share a connection, while repeated calls for
        // one address reuse theirs.
        return QDBusConnection::connectToBus(m_busAddress, u"quorvane-power "_s + m_busAddress);
    }

    const QString m_busAddress;
};

} // namespace

std::unique_ptr<MachinePower> make_machine_power(const QString &busAddress)
{
    return std::make_unique<LogindPower>(busAddress);
}
