/*
 * Takes an output from a reserved temporary name to its final one. reserve_temporary leaves an
 * empty file beside the planned name, and finish_output later moves the written file to the first
 * name that is not taken. A partial without media can be removed instead, and a finished MP4 can
 * have its brands changed in place. No state is kept between calls: the paths handed over are the
 * only link.
 */
#include "output_files.h"

#include "file_moves.h"
#include "mp4_boxes.h"
#include "output_planner.h"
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

std::optional<QString> reserve_temporary(const QString &planned, PathFlavor flavor, QString *error)
{
    const QString folder = folder_part(planned, flavor);
    const QList<uint> name = file_name_part(planned, flavor).toUcs4();
    // Cutting by code points rather than UTF-16 units keeps a surrogate pair from being split.
    const QString stem =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(name.constData()), qMin<qsizetype>(name.size(), TemporaryStemLength));
    for (int n = 0; n < TemporaryNameTries; ++n) {
        const QString file = n == 0 ? stem + u".part"_s : u"%1.%2.part"_s.arg(stem).arg(n);
        const QString path = append_name(folder, file, flavor);
        QFile reserved(path);
        // NewOnly makes the check and the creation one step. The file closes on return but stays,
        // empty, to hold the name.
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // A failure with nothing at the path is not a clash, so another number would not help.
        // exists() follows links, hence the separate test for a dangling one.
        const QFileInfo entry(path);
        if (!entry.exists() && !entry.isSymLink()) {
            *error = reserved.errorString();
            return std::nullopt;
        }
    }
    *error = planned;
    return std::nullopt;
}

bool holds_no_media(const QString &temporary, const QString &muxer)
{
    const QFileInfo entry(temporary);
    if (!entry.isFile() || entry.isSymLink())
        return false;
    // The state reserve_temporary leaves behind.
    if (entry.size() == 0)
        return true;
    // For other muxers any byte counts as possible media, so the file is kept.
    if (muxer != "mp4"_L1 && muxer != "mov"_L1)
        return false;
    QFile file(temporary);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "could not read" << temporary << ":" << file.errorString();
        return false;
    }
    return mp4_holds_no_media(file.read(Mp4HeadSize), entry.size());
}

void discard_if_no_media(const QString &temporary, const QString &muxer)
{
    // False also covers doubt, such as a file that cannot be read, so only a certain case is
    // removed.
    if (!holds_no_media(temporary, muxer))
        return;
    QFile file(temporary);
    if (!file.remove())
        qCWarning(lcPlatform) << "could not remove the partial" << temporary << "without media:" << file.errorString();
}

void drop_dolby_brand(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        qCWarning(lcPlatform) << "could not open" << path << "to mend its brands:" << file.errorString();
        return;
    }
    const QByteArray head = file.read(64);
    // The result is written over the same bytes from offset 0, so it has to be as long as the head
    // that was read, or the data after it would no longer line up.
    const QByteArray mended = with_compatible_brand_dropped(head, "dby1");
    if (mended == head)
        return;
    if (!file.seek(0) || file.write(mended) != mended.size())
        qCWarning(lcPlatform) << "could not mend the brands of" << path << ":" << file.errorString();
}

FinishedOutput finish_output(const QString &written, const QString &planned, const QString &base,
                             const QString &container, PathFlavor flavor)
{
    const QString folder = folder_part(planned, flavor);
    QString target = planned;
    // Ends on a move or a real failure; a taken name only raises the number, so "film.mp4" is
    // followed by "film(1).mp4". Trying the move itself leaves no gap between a check and the
    // move.
    for (int n = 1;; ++n) {
        QString error;
        const MoveResult moved = move_without_replacing(written, target, &error);
        if (moved == MoveResult::Moved)
            return {true, target, {}};
        if (moved == MoveResult::Failed)
            return {false, written, error};
        target = append_name(folder, numbered_output_name(base, n, container, flavor), flavor);
    }
}
