#include "platform/session_end.h"

// The desktop ends the session's programs as it sees fit: nothing is held here.
SessionEndHold::SessionEndHold(quintptr window, const QString &)
    : m_window(window)
{
}

SessionEndHold::~SessionEndHold() = default;
