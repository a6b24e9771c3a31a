#pragma once

#include "list/batch_session.h"
#include "run/run_control.h"
#include "run/start_gate.h"

// The batch behind the window, as the program, its tests and its benchmark use it: the
// list, the gate from the start button to a confirmed plan, and the run control, wired
// to one another. The run goes before the list it reads.
class Batch
{
public:
    Batch() = default;
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    BatchSession &session() { return m_session; }
    RunControl &control() { return *m_control; }
    StartGate &gate() { return *m_gate; }

private:
    BatchSession m_session;
    std::unique_ptr<RunControl> m_control = std::make_unique<RunControl>(m_session);
    std::unique_ptr<StartGate> m_gate = std::make_unique<StartGate>(m_session, *m_control);
};
