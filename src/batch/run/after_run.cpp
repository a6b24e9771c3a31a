/*
 * Counts down after a run and then asks the machine to sleep or shut down. run_ended() copies what
 * the countdown needs from the outcome, tick() or act_now() leads to act(), and request_action()
 * passes the action on, at once or when the last file is finished. m_counting, m_asked and
 * m_waitingForFiles tell how far this has come, and the machine's answer clears the first two.
 */
#include "run/after_run.h"

#include "batch_texts.h"
#include "run/finishing_children.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

AfterRun::AfterRun(QObject *parent)
    : QObject(parent)
{
    set_machine_power(make_machine_power());
}

AfterRun::~AfterRun() = default;

void AfterRun::set_machine_power(std::unique_ptr<MachinePower> power)
{
    m_power = std::move(power);
    // Nothing is allowed until the new object answers, so set_choice() turns down either action
    // before that. The signals are connected before the query so that no early answer is missed.
    m_abilities = {};
    connect(m_power.get(), &MachinePower::abilities_known, this, [this](const PowerAbilities &abilities) {
        m_abilities = abilities;
        emit abilities_changed();
    });
    connect(m_power.get(), &MachinePower::accepted, this, [this] {
        m_asked = false;
        m_counting = false;
        emit countdown_ended();
    });
    connect(m_power.get(), &MachinePower::refused, this, [this](PowerAction action, const QString &reason) {
        m_asked = false;
        m_counting = false;
        emit action_refused(
            (action == PowerAction::PowerOff ? AfterRunText::PowerOffRefused : AfterRunText::SleepRefused).arg(reason));
    });
    m_power->query_abilities();
}

void AfterRun::set_choice(std::optional<PowerAction> choice)
{
    const bool allowed = !choice || (*choice == PowerAction::PowerOff ? m_abilities.powerOff : m_abilities.sleep);
    // An action that is not allowed also clears the earlier choice.
    m_choice = allowed ? choice : std::nullopt;
}

bool AfterRun::acts_after(const RunOutcome &outcome) const
{
    return m_choice && !outcome.cancelled && !m_counting;
}

bool AfterRun::run_ended(const RunOutcome &outcome, const QString &resultsPath)
{
    if (!acts_after(outcome))
        return false;
    m_resultsPath = resultsPath;
    m_root = outcome.root;
    m_action = *m_choice;
    m_held = resultsPath.isEmpty() && m_action == PowerAction::PowerOff;
    m_summary = outcome.summary;
    m_secondsLeft = CountdownSeconds;
    m_counting = true;
    emit countdown_changed();
    return true;
}

QString AfterRun::countdown_text() const
{
    if (m_held)
        return m_summary + AfterRunText::PowerOffHeld;
    const QString &in = m_action == PowerAction::PowerOff ? AfterRunText::PowerOffIn : AfterRunText::SleepIn;
    QString text = m_summary + in.arg(m_secondsLeft);
    if (m_resultsPath.isEmpty())
        text += AfterRunText::ResultsLost;
    else if (QFileInfo(m_resultsPath).absolutePath() != QFileInfo(m_root).absoluteFilePath())
        text += AfterRunText::ResultsElsewhere.arg(QDir::toNativeSeparators(m_resultsPath));
    return text;
}

void AfterRun::tick()
{
    // A held countdown stays at its full 60 seconds; act_now() still works on it.
    if (!m_counting || m_asked || m_held)
        return;
    m_secondsLeft = std::max(m_secondsLeft - 1, 0);
    emit countdown_changed();
    if (m_secondsLeft == 0)
        act();
}

void AfterRun::act_now()
{
    if (m_counting && !m_asked)
        act();
}

void AfterRun::call_off()
{
    // Once the request has gone to the machine it cannot be called off here, but waiting for files
    // still can.
    if (!m_counting || (m_asked && !m_waitingForFiles))
        return;
    // Without this the last finished file would still trigger the action.
    if (m_waitingForFiles)
        disconnect(m_finishing, &FinishingChildren::all_finished, this, &AfterRun::request_action);
    m_counting = false;
    m_asked = false;
    m_waitingForFiles = false;
    emit countdown_ended();
}

void AfterRun::act()
{
    // Set before the wait, so further ticks or act_now() do not ask twice.
    m_asked = true;
    // A file still being finished would be cut off by the shutdown or spoiled by a
    // sleep that outlasts its child's limit.
    if (m_finishing && !m_finishing->idle()) {
        m_waitingForFiles = true;
        connect(m_finishing, &FinishingChildren::all_finished, this, &AfterRun::request_action,
                Qt::SingleShotConnection);
        return;
    }
    request_action();
}

void AfterRun::request_action()
{
    m_waitingForFiles = false;
    m_power->request(m_action);
}
