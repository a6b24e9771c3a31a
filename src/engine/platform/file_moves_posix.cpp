/*
 * Tries an atomic kernel rename first on Linux, then falls back to a hard link followed by an
 * unlink; elsewhere the link is the only way. Both paths turn EEXIST into NameTaken, which is an
 * answer and not logged, while other errors go through one helper that logs and classifies them.
 */
#include "platform/file_moves.h"

#include "platform_log.h"
#include "platform/write_errors.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#include <linux/fs.h>
#endif

namespace {

Failure failed(int error, const QByteArray &from, const QByteArray &to)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    qCWarning(lcPlatform) << "could not move" << from << "to" << to << ":" << reason;
    return Failure{reason, write_error_of_errno(error)};
}

// Where the file system cannot rename without replacing: a hard link fails when the name
// is taken, and the old name then goes; the file itself is never copied or removed.
Result<MoveResult> link_then_unlink(const QByteArray &from, const QByteArray &to)
{
    if (::link(from.constData(), to.constData()) != 0)
        {
        if (errno == EEXIST)
            return MoveResult::NameTaken;
        return failed(errno, from, to);
    }
    if (::unlink(from.constData()) != 0) {
        // Copied at once, since the logging below may change errno. The move still counts as done:
        // the file has its new name, and the old one is merely a second link to it.
        const int reason = errno;
        qCWarning(lcPlatform) << "could not remove the temporary name" << from << ":" << std::strerror(reason);
    }
    return MoveResult::Moved;
}

} // namespace

Result<MoveResult> move_without_replacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef Q_OS_LINUX
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST)
        return MoveResult::NameTaken;
    // These three mean that the kernel or the file system lacks the call or its flag, so the link
    // gets a try. Another error, such as ENOENT, would only recur.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failed(errno, source, target);
#endif
    return link_then_unlink(source, target);
}
