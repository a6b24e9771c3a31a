/*
 * Reads a file's time from its attributes without opening it, and sets times through an open
 * QFile. Reading goes through the extended path form, so long paths work.
 */
#include "platform/file_times.h"

#include "platform_log.h"
#include "platform/win32_paths.h"

#include <QFile>

#include <windows.h>

QDateTime file_modified(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(reinterpret_cast<const wchar_t *>(win32_long_path(path).utf16()),
                              GetFileExInfoStandard, &data)) {
        qCWarning(lcPlatform) << "could not read the time of" << path << ":" << qt_error_string(int(GetLastError()));
        return {};
    }
    // 100-nanosecond ticks since 1601.
    constexpr qint64 TicksFrom1601To1970 = 116444736000000000LL;
    // The low half is unsigned, so the OR cannot smear a sign over the high half.
    const qint64 ticks = (qint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // A millisecond is 10000 ticks: 116444736000010000 ticks give 1.
    return QDateTime::fromMSecsSinceEpoch((ticks - TicksFrom1601To1970) / 10000, Qt::UTC);
}

bool set_file_times(const QString &path, const QDateTime &time)
{
    // Opened to append, so that nothing of it is truncated.
    QFile file(path);
    // The steps stop at the first failure, so a refused creation time leaves the new modification
    // time in place.
    if (!file.open(QIODevice::Append) || !file.setFileTime(time, QFileDevice::FileModificationTime)
        || !file.setFileTime(time, QFileDevice::FileBirthTime)) {
        qCWarning(lcPlatform) << "could not date" << path << ":" << file.errorString();
        return false;
    }
    return true;
}
