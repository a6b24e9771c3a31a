#pragma once

#include "list/batch_session.h"
#include "run/run_control.h"
#include "run/start_gate.h"

// A list with its run side, wired as the window wires them, for tests without a window.
struct SessionRig
{
    BatchSession session;
    RunControl control{session};
    StartGate gate{session, control};
};
