#pragma once

#include "batch_session.h"
#include "run_control.h"
#include "start_gate.h"

// A list with its run side, wired as the window wires them, for tests without a window.
struct SessionRig
{
    BatchSession session;
    RunControl control{session};
    StartGate gate{session, control};
};
