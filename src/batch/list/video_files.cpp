#include "list/video_files.h"

using namespace Qt::StringLiterals;

// Besides the common ones: camcorders' AVCHD (.mts, .m2ts), DV, MOD and TOD and
// professional cameras' MXF; the web's Theora (.ogv); old downloads' RealMedia, ASF and
// F4V. Sound-only types (.ogg, .mka, .m4a, .mp3) are not videos and stay out.
const QSet<QString> VideoExtensions = {u".3gp"_s,  u".asf"_s, u".avi"_s, u".dv"_s,  u".f4v"_s,  u".flv"_s,
                                       u".m2ts"_s, u".m4v"_s, u".mkv"_s, u".mod"_s, u".mov"_s,  u".mp4"_s,
                                       u".mpeg"_s, u".mpg"_s, u".mts"_s, u".mxf"_s, u".ogv"_s,  u".rm"_s,
                                       u".rmvb"_s, u".tod"_s, u".ts"_s,  u".vob"_s, u".webm"_s, u".wmv"_s};

QString file_extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot);
}

bool is_video_file_name(const QString &name)
{
    return VideoExtensions.contains(file_extension(name).toLower());
}
