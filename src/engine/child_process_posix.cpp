#include "child_process.h"
#include "child_process_p.h"

#include <QProcess>
#include <QString>

#include <csignal>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

QString executable_file_name(const QString &tool)
{
    return tool;
}

void prepare_hidden_start(QProcess &proc)
{
#ifdef Q_OS_LINUX
    // The kernel sends SIGKILL to the child when the thread that started it ends, so no
    // tool keeps running after this program is killed or crashes. The check after prctl
    // covers a parent that died between fork and prctl.
    const pid_t parent = getpid();
    proc.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
#else
    Q_UNUSED(proc);
#endif
}

void adopt_started_child(QProcess &proc)
{
    Q_UNUSED(proc);
}

namespace {

#ifdef Q_OS_LINUX
qintptr open_process(qint64 pid)
{
    return qintptr(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
}

bool send_signal(qint64, qintptr handle, int sig)
{
    return handle >= 0 && ::syscall(SYS_pidfd_send_signal, int(handle), sig, nullptr, 0u) == 0;
}

void close_process(qintptr handle)
{
    if (handle >= 0)
        ::close(int(handle));
}
#else
// Without pidfds the id is only used while the owner keeps the child unreaped.
qintptr open_process(qint64)
{
    return 0;
}

bool send_signal(qint64 pid, qintptr, int sig)
{
    return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

void close_process(qintptr) { }
#endif

} // namespace

ChildControl::ChildControl(qint64 pid)
    : m_pid(pid)
    , m_handle(open_process(pid))
{
}

ChildControl::~ChildControl()
{
    close_process(m_handle);
}

bool ChildControl::suspend()
{
    return send_signal(m_pid, m_handle, SIGSTOP);
}

bool ChildControl::resume()
{
    return send_signal(m_pid, m_handle, SIGCONT);
}

bool ChildControl::terminate()
{
    // A stopped process keeps SIGTERM pending until it is continued.
    const bool sent = send_signal(m_pid, m_handle, SIGTERM);
    send_signal(m_pid, m_handle, SIGCONT);
    return sent;
}

bool ChildControl::kill()
{
    return send_signal(m_pid, m_handle, SIGKILL);
}
