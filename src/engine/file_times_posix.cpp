#include "file_times.h"

#include "platform_log.h"

#include <QFile>

bool set_file_times(const QString &path, const QDateTime &time)
{
    // Only the modification time: POSIX file systems keep no creation time that a
    // program may set.
    QFile file(path);
    if (!file.open(QIODevice::Append) || !file.setFileTime(time, QFileDevice::FileModificationTime)) {
        qCWarning(lcPlatform) << "could not date" << path << ":" << file.errorString();
        return false;
    }
    return true;
}
