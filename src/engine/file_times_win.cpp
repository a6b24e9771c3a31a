#include "file_times.h"

#include "platform_log.h"

#include <QFile>

bool set_file_times(const QString &path, const QDateTime &time)
{
    // Opened to append, so that nothing of it is truncated.
    QFile file(path);
    if (!file.open(QIODevice::Append) || !file.setFileTime(time, QFileDevice::FileModificationTime)
        || !file.setFileTime(time, QFileDevice::FileBirthTime)) {
        qCWarning(lcPlatform) << "could not date" << path << ":" << file.errorString();
        return false;
    }
    return true;
}
