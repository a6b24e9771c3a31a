#pragma once

#include "platform/machine_power.h"

#include <QList>
#include <QMetaObject>

// Stands in for the system's power calls: answers with the abilities a test sets, and
// records each action asked for, accepting it or refusing with `refusal`.
class RecordingPower : public MachinePower
{
public:
    explicit RecordingPower(PowerAbilities abilities = {true, true, {}, {}}, QString refusal = {})
        : m_abilities(std::move(abilities))
        , m_refusal(std::move(refusal))
    {
    }

    // Shared with the test, which keeps reading it after the power has been handed over.
    QList<PowerAction> *requests = &m_requests;

    void query_abilities() override
    {
        QMetaObject::invokeMethod(this, [this] { emit abilities_known(m_abilities); }, Qt::QueuedConnection);
    }

    void request(PowerAction action) override
    {
        m_requests << action;
        QMetaObject::invokeMethod(
            this,
            [this, action] {
                if (m_refusal.isEmpty())
                    emit accepted(action);
                else
                    emit refused(action, m_refusal);
            },
            Qt::QueuedConnection);
    }

private:
    PowerAbilities m_abilities;
    QString m_refusal;
    QList<PowerAction> m_requests;
};
