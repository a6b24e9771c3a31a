/*
 * Takes an output on disk from a reserved temporary name to its final one. reserve_temporary comes
 * first and leaves an empty file to write into; afterwards discard_if_no_media clears away a
 * partial without content, or finish_output mends, moves and dates a complete one. Names are
 * claimed by operations that refuse an existing entry, not by looking first, so a name taken in
 * between costs another try and no file.
 */
#include "run/output_files.h"

#include "platform/file_moves.h"
#include "platform/file_times.h"
#include "platform/write_errors.h"
#include "media/mp4_file.h"
#include "plan/output_planner.h"
#include "platform_log.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr int TemporaryNameTries = 1000;
// Code points of the planned name kept in the temporary one; with ".999.part" it stays
// well inside every file system's limit, even in a script of 3 bytes a character.
constexpr int TemporaryStemLength = 40;

} // namespace

Result<QString> reserve_temporary(const QString &planned, PathFlavor flavor)
{
    const QString folder = folder_part(planned, flavor);
    // Cut by code points, since cutting UTF-16 units could split a surrogate pair. "clip.mp4"
    // gives "clip.mp4.part", then "clip.mp4.1.part".
    const QList<uint> name = file_name_part(planned, flavor).toUcs4();
    const QString stem =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(name.constData()), qMin<qsizetype>(name.size(), TemporaryStemLength));
    for (int n = 0; n < TemporaryNameTries; ++n) {
        const QString file = n == 0 ? stem + u".part"_s : u"%1.%2.part"_s.arg(stem).arg(n);
        const QString path = append_name(folder, file, flavor);
        QFile reserved(path);
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // Read before anything else can change it.
        const WriteError kind = last_write_error();
        const QFileInfo entry(path);
        // exists() follows links and denies a dangling one, hence the second test. An entry that
        // is there means the name is taken, so the next number is tried; with none there, the
        // cause lies elsewhere and ends the search.
        if (!entry.exists() && !entry.isSymLink()) {
            qCWarning(lcPlatform) << "could not reserve" << path << ":" << reserved.errorString();
            return Failure{reserved.errorString(), kind};
        }
    }
    return Failure{planned};
}

// A missing file, a folder or a link gives false, so discard_if_no_media leaves it alone. Outside
// MP4 and MOV only an empty file counts, even if another container holds just its header.
bool holds_no_media(const QString &temporary, const ContainerTraits &container)
{
    const QFileInfo entry(temporary);
    if (!entry.isFile() || entry.isSymLink())
        return false;
    if (entry.size() == 0)
        return true;
    return container.quickTime && mp4_file_holds_no_media(temporary);
}

void discard_if_no_media(const QString &temporary, const ContainerTraits &container)
{
    if (!holds_no_media(temporary, container))
        return;
    QFile file(temporary);
    if (!file.remove())
        qCWarning(lcPlatform) << "could not remove the partial" << temporary << "without media:" << file.errorString();
}

namespace {

// Has no limit on the numbers: it ends when a move succeeds or fails with an error. Numbering
// starts from `base`, not from the planned name, so a taken "clip(2).mp4" is followed by
// "clip(1).mp4".
Result<QString> move_to_free_name(const QString &written, const QString &planned, const QString &base,
                                  const QString &extension, PathFlavor flavor)
{
    const QString folder = folder_part(planned, flavor);
    QString target = planned;
    for (int n = 1;; ++n) {
        const Result<MoveResult> moved = move_without_replacing(written, target);
        if (!moved)
            return Failure{moved.error()};
        if (*moved == MoveResult::Moved)
            return target;
        target = append_name(folder, numbered_output_name(base, n, extension, flavor), flavor);
    }
}

} // namespace

// The order matters: the brand is changed under the temporary name, so the final name shows a
// mended file, and the date is set last because a later write would renew it. It goes to the path
// the move returned, which may be a numbered one.
Result<QString> finish_output(const QString &written, const QString &planned, const QString &source,
                              const OutputSettings &settings, PathFlavor flavor)
{
    // Nothing of the source's Dolby Vision is left in an H.264 output but the brand.
    if (!settings.streamCopy && settings.container.copiesSourceBrands)
        drop_compatible_brand(written, "dby1");
    const Result<QString> moved = move_to_free_name(written, planned, output_base_name(file_name_part(source, flavor)),
                                                    settings.container.extension, flavor);
    if (!moved)
        return moved;
    // A file that cannot be dated is still complete.
    if (const QDateTime shot = file_modified(source); shot.isValid())
        set_file_times(*moved, shot);
    return moved;
}
