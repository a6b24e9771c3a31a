/*
 * Adds up the estimated sizes of a plan's outputs per volume and keeps the volumes that cannot
 * hold them. Each planned folder is traced to its volume through a SpaceSource, and the volume's
 * id groups the outputs. Outputs whose volume cannot be told are left out of the sums.
 */
#include "plan/space_check.h"

#include "media/stated_length.h"

#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#include <algorithm>

namespace {

// The container's own share: the index, the headers, the padding.
constexpr double ContainerOverhead = 1.01;

} // namespace

std::optional<VolumeSpace> NativeSpaceSource::volume_of(const QString &folder) const
{
    QString existing = folder;
    // Climbs to the nearest folder that exists; a root is its own parent, which ends the climb.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return std::nullopt;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return VolumeSpace{storage.rootPath() + QLatin1Char('|') + QString::fromUtf8(storage.device()),
                       storage.bytesAvailable()};
}

qint64 estimated_output_size(const RunItem &item)
{
    const std::optional<double> seconds = length_the_size_holds(item.file.facts());
    if (item.expectedBitRate <= 0 || !seconds)
        return item.file.facts().size;
    // Bits per second over 8 gives bytes: 8,000,000 bit/s for 60 s is 60,000,000 bytes, 60,600,000
    // with the overhead.
    return qint64(double(item.expectedBitRate) / 8 * *seconds * ContainerOverhead);
}

QList<SpaceShortfall> space_shortfalls(const RunPlan &plan, const SpaceSource &space)
{
    QList<SpaceShortfall> volumes;
    QHash<QString, qsizetype> byId;
    // The user knows the output folder: a volume it is on is named by it.
    const std::optional<VolumeSpace> rootVolume = space.volume_of(plan.root);
    for (const RunItem &item : plan.items) {
        if (item.refusal)
            continue;
        const QString folder = QFileInfo(item.plannedPath).path();
        const std::optional<VolumeSpace> volume = space.volume_of(folder);
        if (!volume)
            continue;
        auto known = byId.constFind(volume->id);
        if (known == byId.cend()) {
            // The size before the append is the index the new entry gets.
            known = byId.insert(volume->id, volumes.size());
            const bool onRoot = rootVolume && rootVolume->id == volume->id;
            volumes << SpaceShortfall{onRoot ? plan.root : folder, 0, volume->available};
        }
        volumes[*known].needed += estimated_output_size(item);
    }
    // An exact fit is enough.
    volumes.removeIf([](const SpaceShortfall &volume) { return volume.needed <= volume.available; });
    return volumes;
}
