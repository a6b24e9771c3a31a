#include "command/check_command.h"

using namespace Qt::StringLiterals;

QStringList decode_check_arguments(const QString &path, int seconds)
{
    return {u"-v"_s, u"error"_s, u"-xerror"_s, u"-nostdin"_s, u"-t"_s, QString::number(seconds), u"-i"_s, path,
            u"-map"_s, u"0:v:0"_s, u"-f"_s, u"null"_s, u"-"_s};
}

QStringList key_frame_check_arguments(const QString &path)
{
    return {u"-v"_s, u"error"_s, u"-nostdin"_s, u"-skip_frame"_s, u"nokey"_s, u"-i"_s, path,
            u"-map"_s, u"0:v:0"_s, u"-f"_s, u"null"_s, u"-"_s};
}
