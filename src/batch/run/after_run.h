#pragma once

#include "platform/machine_power.h"
#include "session_types.h"

#include <QObject>

#include <memory>
#include <optional>

class FinishingChildren;

// What the machine does once a run has ended on its own: nothing (the default at every
// start of the program; nothing is stored), sleep or shut down, after a countdown the
// user may cut short or call off. A run the user cancelled does nothing: the user is
// there. The countdown takes a second off at each tick(), which the window drives from a
// timer and tests call directly. Files that stopped children are still finishing are
// waited for before the action is asked for.
class AfterRun : public QObject
{
    Q_OBJECT

public:
    static constexpr int CountdownSeconds = 60;

    explicit AfterRun(QObject *parent = nullptr);
    ~AfterRun() override;

    // Replaces the system's; asks it at once what the machine allows.
    void set_machine_power(std::unique_ptr<MachinePower> power);
    // The children whose files the action waits for; they outlive this.
    void set_finishing(FinishingChildren *finishing) { m_finishing = finishing; }
    const PowerAbilities &abilities() const { return m_abilities; }

    std::optional<PowerAction> choice() const { return m_choice; }
    // Changeable at any time, during a run too; an action the machine does not allow
    // is not taken.
    void set_choice(std::optional<PowerAction> choice);

    // Whether the end of this run starts a countdown: an action is chosen, the run was
    // not cancelled and no countdown is under way.
    bool acts_after(const RunOutcome &outcome) const;
    // Called as a run ends, with where its results file was written (empty when it could
    // be written nowhere): starts the countdown where acts_after() says so. True when it
    // started. A shutdown that would lose the only record of the run waits for the user:
    // its countdown does not run out. Sleep goes ahead; the window and its list survive it.
    bool run_ended(const RunOutcome &outcome, const QString &resultsPath);

    bool counting() const { return m_counting; }
    // The countdown waits for the user rather than running out.
    bool held() const { return m_held; }
    // The countdown's action and what its dialog says now.
    PowerAction action() const { return m_action; }
    QString countdown_text() const;
    // Where the results were written; empty when they were not.
    const QString &results_path() const { return m_resultsPath; }

    void tick();
    void act_now();
    void call_off();

signals:
    void abilities_changed();
    void countdown_changed();
    // The countdown has ended: the action was asked for and the system took it, or the
    // user called it off.
    void countdown_ended();
    // The action was asked for and the system refused it; `line` says so.
    void action_refused(const QString &line);

private:
    void act();
    void request_action();

    std::unique_ptr<MachinePower> m_power;
    FinishingChildren *m_finishing = nullptr;
    bool m_waitingForFiles = false; // the countdown ran out; files are being finished
    PowerAbilities m_abilities;
    std::optional<PowerAction> m_choice;
    bool m_counting = false;
    bool m_asked = false; // the action is asked for; the answer is awaited
    PowerAction m_action = PowerAction::PowerOff;
    int m_secondsLeft = 0;
    QString m_summary;
    QString m_resultsPath;
    QString m_root;
    bool m_held = false;
};
