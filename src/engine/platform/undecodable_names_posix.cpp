/*
 * Finds names that do not survive decoding to text and encoding back to the same bytes. Under
 * UTF-8 a lone byte FF becomes U+FFFD, which encodes as EF BF BD and so differs.
 */
#include "platform/undecodable_names.h"

#include "platform_log.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>

int count_undecodable_names(const QString &folder, const std::function<bool(const QString &name)> &counts)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const int error = errno;
        qCDebug(lcPlatform) << "could not list" << folder << ":" << std::strerror(error);
        return 0;
    }
    int undecodable = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        // The caller's filter runs only for names that failed the round trip; "." and ".." pass it
        // and are never counted.
        if (QFile::encodeName(name) != raw && counts(name))
            ++undecodable;
    }
    ::closedir(dir);
    return undecodable;
}

ProgramArguments program_arguments(int argc, char **argv)
{
    ProgramArguments given;
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) == raw)
            given.names << name;
        else
            ++given.undecodable;
    }
    return given;
}
