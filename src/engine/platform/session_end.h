#pragma once

#include <QString>

// While the program finishes files after its window has gone, a session that ends is
// asked to wait: Windows shows `reason` beside the program's name on its shut-down
// screen, tied to the program's (hidden) top-level window. Elsewhere the session's end
// is not held. Released when destroyed.
class SessionEndHold
{
public:
    SessionEndHold(quintptr window, const QString &reason);
    ~SessionEndHold();
    SessionEndHold(const SessionEndHold &) = delete;
    SessionEndHold &operator=(const SessionEndHold &) = delete;

private:
    quintptr m_window;
    bool m_held = false;
};
