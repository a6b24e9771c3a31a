#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

// What the machine may be asked to do once a batch is done.
enum class PowerAction { Sleep, PowerOff };

// Whether each action can be asked for here, and if not, why, in the user's words.
struct PowerAbilities
{
    bool sleep = false;
    bool powerOff = false;
    QString sleepWhyNot;
    QString powerOffWhyNot;
};

Q_DECLARE_METATYPE(PowerAction)

// Puts the machine to sleep or shuts it down: on Linux through logind on the system bus
// (polkit may ask the user), on Windows through the system's own calls. Both questions
// are answered by signals, never by blocking.
class MachinePower : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks what this machine allows; answered by abilities_known().
    virtual void query_abilities() = 0;
    // Asks for `action`; a refusal is answered by refused(), an acceptance by accepted().
    virtual void request(PowerAction action) = 0;

signals:
    void abilities_known(const PowerAbilities &abilities);
    void accepted(PowerAction action);
    // `reason` as the system gave it.
    void refused(PowerAction action, const QString &reason);
};

// The system's own. `busAddress` names a D-Bus bus to ask in place of the system bus
// (Linux only; for tests).
std::unique_ptr<MachinePower> make_machine_power(const QString &busAddress = {});
