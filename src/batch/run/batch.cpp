#include "run/batch.h"

Batch::~Batch()
{
    // The gate hands the run its plans and the run reads the list: both go before the
    // list lets go of its probes and frames.
    m_gate.reset();
    m_control.reset();
    m_session.shutdown();
}
