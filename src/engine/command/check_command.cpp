#include "command/check_command.h"

using namespace Qt::StringLiterals;

QStringList decode_check_arguments(const QString &path, int seconds)
{
    return {u"-v"_s, u"error"_s, u"-xerror"_s, u"-nostdin"_s, u"-t"_s, QString::number(seconds), u"-i"_s, path,
            u"-map"_s, u"0:v:0"_s, u"-f"_s, u"null"_s, u"-"_s};
}

QStringList seek_check_arguments(const QString &path, int seconds, std::optional<double> duration)
{
    if (!duration || *duration <= 3 * seconds)
        return {};
    QStringList args{u"-v"_s, u"error"_s, u"-nostdin"_s};
    for (const double start : {(*duration - seconds) / 2, *duration - seconds})
        args << u"-ss"_s << QString::number(start, 'f', 3) << u"-t"_s << QString::number(seconds) << u"-i"_s << path;
    return args << u"-map"_s << u"0:v:0"_s << u"-map"_s << u"1:v:0"_s << u"-f"_s << u"null"_s << u"-"_s;
}
