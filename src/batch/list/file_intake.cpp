/*
 * Turns a list of given paths into the video files still to be listed. Each path is first resolved
 * to the place the file system would reach, then either read as a folder or judged by its
 * extension. Both routes end in the same identity check against `known`, which is the caller's set
 * and is changed in place.
 */
#include "list/file_intake.h"

#include "platform/undecodable_names.h"
#include "list/video_files.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <vector>

namespace {

// The names of a folder's regular files (links followed), in code-point order; empty
// when the folder cannot be listed.
QStringList file_names_in(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Comparing the strings themselves would compare UTF-16 units, where U+1F600 starts with D83D
    // and so lands before U+FF01; the UCS-4 key puts it after.
    std::vector<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(entries.size());
    for (const QFileInfo &entry : entries)
        keyed.emplace_back(entry.fileName().toUcs4(), entry.fileName());
    std::sort(keyed.begin(), keyed.end());
    QStringList names;
    names.reserve(qsizetype(keyed.size()));
    for (const auto &entry : keyed)
        names << entry.second;
    return names;
}

// The path as the system reaches it. Lexically, "link/../d.mp4" is "d.mp4", but the
// system steps back from where the link leads: a name with ".." has its folder
// resolved by the file system, when it exists.
QString reached_path(const QString &given, PathFlavor flavor)
{
    const QString lexical = normalize_lexically(given, flavor);
    const QString slashed = flavor == PathFlavor::Windows ? QDir::fromNativeSeparators(given) : given;
    if (!slashed.split(u'/').contains(u".."_s))
        return lexical;
    const QFileInfo entry(slashed);
    const bool endsInDots = entry.fileName() == u".."_s || entry.fileName() == u"."_s;
    // With "link" leading to /data/x, "link/../d.mp4" has the folder "link/..", which resolves to
    // /data, giving /data/d.mp4. Only the folder is resolved, so a last name that is itself a link
    // keeps its name; a path ending in dots has no such name and is resolved whole.
    const QString folder = QFileInfo(endsInDots ? slashed : entry.path()).canonicalFilePath();
    if (folder.isEmpty())
        return lexical;
    return normalize_lexically(QDir::toNativeSeparators(endsInDots ? folder : folder + u'/' + entry.fileName()), flavor);
}

} // namespace

Intake collect_new_videos(const QStringList &paths, bool isFolder, QSet<QString> &known, PathFlavor flavor)
{
    Intake intake;
    // The identity is recorded at once, so a file named twice in one call, or both by itself and
    // through its folder, is added only the first time.
    auto add = [&](const QString &path) {
        const QString identity = path_identity(path, flavor);
        if (known.contains(identity))
            return;
        known.insert(identity);
        intake.added << path;
    };
    for (const QString &given : paths) {
        const QString path = reached_path(given, flavor);
        if (isFolder || QFileInfo(path).isDir()) {
            for (const QString &name : file_names_in(path)) {
                if (is_video_file_name(name))
                    add(append_name(path, name, flavor));
            }
            intake.unreadableNames += count_undecodable_names(path, is_video_file_name);
        } else if (is_video_file_name(file_name_part(path, flavor))) {
            add(path);
        } else {
            intake.notVideos << file_name_part(path, flavor);
        }
    }
    return intake;
}

QStringList absolute_paths(const QStringList &paths, const QString &base, PathFlavor flavor)
{
    QStringList absolute;
    absolute.reserve(paths.size());
    for (const QString &path : paths)
        absolute << (is_absolute_path(path, flavor) ? path : join_path(base, path, flavor));
    return absolute;
}
