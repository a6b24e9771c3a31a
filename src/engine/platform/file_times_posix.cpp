/*
 * Reads and sets a file's modification time, reading through stat() and writing through an open
 * QFile.
 */
#include "platform/file_times.h"

#include "platform_log.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

QDateTime file_modified(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        qCWarning(lcPlatform) << "could not read the time of" << path << ":" << qt_error_string(errno);
        return {};
    }
    // Seconds and nanoseconds join as milliseconds: 2 s and 500000000 ns give 2500. Before 1970,
    // -1 s and 500000000 ns give -500.
    return QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

bool set_file_times(const QString &path, const QDateTime &time)
{
    // Only the modification time: POSIX file systems keep no creation time that a
    // program may set.
    QFile file(path);
    // Append opens for writing without truncating, so the content survives.
    if (!file.open(QIODevice::Append) || !file.setFileTime(time, QFileDevice::FileModificationTime)) {
        qCWarning(lcPlatform) << "could not date" << path << ":" << file.errorString();
        return false;
    }
    return true;
}
