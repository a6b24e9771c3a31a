#pragma once

#include "plan/run_plan.h"

#include <QList>
#include <QString>

#include <optional>

// The disk a folder is on, as the system reports it.
struct VolumeSpace
{
    QString id; // the same for every folder on the volume
    qint64 available = 0; // bytes this user may still write
};

// Where the free space comes from: the system, or a test's small volume.
class SpaceSource
{
public:
    virtual ~SpaceSource() = default;
    // The volume `folder` is or will be on, named by the nearest of its folders that
    // exists (the outputs' folders are made only as the run needs them); nothing when the
    // system cannot tell.
    virtual std::optional<VolumeSpace> volume_of(const QString &folder) const = 0;
};

class NativeSpaceSource : public SpaceSource
{
public:
    std::optional<VolumeSpace> volume_of(const QString &folder) const override;
};

// A volume a run's outputs would not fit on.
struct SpaceShortfall
{
    QString folder; // the output folder when it is on that volume, else the first one there
    qint64 needed = 0; // bytes, the estimate of every output going there
    qint64 available = 0;
};

// The bytes an item's output is expected to take: its expected rate over the source's
// duration, or over the time its size lasts at its streams' rates where that is shorter;
// where the rate is unknown (a stream copy), the source's own size.
qint64 estimated_output_size(const RunItem &item);

// The volumes whose free space is less than the outputs planned onto them, in the order
// of their first item. Items that will not run count for nothing.
QList<SpaceShortfall> space_shortfalls(const RunPlan &plan, const SpaceSource &space);
