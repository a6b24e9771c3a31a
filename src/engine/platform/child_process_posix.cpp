#include "platform/child_process.h"
#include "platform/child_process_p.h"
#include "platform_log.h"

#include <QProcess>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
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

constexpr qintptr NoHandle = -1;

qintptr open_process(qint64 pid)
{
#ifdef Q_OS_LINUX
    const auto fd = qintptr(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
    if (fd < 0) {
        const int error = errno;
        qCDebug(lcPlatform) << "pidfd_open failed, signalling the process id:" << std::strerror(error);
    }
    return fd < 0 ? NoHandle : fd;
#else
    Q_UNUSED(pid);
    return NoHandle;
#endif
}

// True while `pid` is a child of this process that has neither exited nor been reaped,
// so that its id cannot yet belong to anyone else.
bool still_running_child(qint64 pid)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof(info));
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

const char *signal_name(int sig)
{
    switch (sig) {
    case SIGSTOP: return "SIGSTOP";
    case SIGCONT: return "SIGCONT";
    case SIGTERM: return "SIGTERM";
    case SIGKILL: return "SIGKILL";
    default: return "signal";
    }
}

bool send_signal(qint64 pid, qintptr handle, int sig)
{
    bool sent = false;
#ifdef Q_OS_LINUX
    if (handle != NoHandle) {
        sent = ::syscall(SYS_pidfd_send_signal, int(handle), sig, nullptr, 0u) == 0;
    } else
#endif
    if (!still_running_child(pid)) {
        errno = ESRCH;
    } else {
        sent = ::kill(pid_t(pid), sig) == 0;
    }
    if (!sent) {
        const int error = errno;
        qCWarning(lcPlatform) << "could not send" << signal_name(sig) << "to process" << pid << ":"
                                  << std::strerror(error);
    }
    return sent;
}

} // namespace

ChildControl::ChildControl(qint64 pid, Reference reference)
    : m_pid(pid)
    , m_handle(reference == Reference::Handle ? open_process(pid) : NoHandle)
{
}

ChildControl::~ChildControl()
{
    if (m_handle != NoHandle)
        ::close(int(m_handle));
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
    return send_signal(m_pid, m_handle, SIGCONT) && sent;
}

bool ChildControl::kill()
{
    return send_signal(m_pid, m_handle, SIGKILL);
}
