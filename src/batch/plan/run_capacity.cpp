#include "plan/run_capacity.h"

#include <algorithm>

namespace {

constexpr int MostShares = 8;
// Debian's ffmpeg 5.1 with x264 on two cores, one child at a time, kept busy: 1.4 cores
// with 360p sources, 1.6 with 720p, 1.8 with 1080p; a second child beside 1080p ones
// gained nothing. Sources from a little under 1080p count as 1080p.
constexpr qint64 TwoSharePixels = 1600LL * 900;
constexpr qint64 FourSharePixels = 3200LL * 1800;
// Peak memory of one child, measured the same way: 124 MiB for a 360p source, 539 MiB
// for 1080p, 678 MiB for a 4K HEVC one scaled to 1080p. The picture's share is counted at the
// source's size, as if it were encoded there too, so that a 4K or 8K source kept at its
// size (custom settings) is not underestimated; more cores give x264 more frame
// threads, and more frames in flight, as well.
constexpr qint64 ChildBase = 150LL * 1024 * 1024;
constexpr qint64 BytesPerSourcePixel = 200;
// A rewrap holds a few packets at a time; a decode of a copy's picture, a few frames.
constexpr qint64 RewrapMemory = 64LL * 1024 * 1024;

} // namespace

RunCapacity run_capacity(const MachineResources &machine)
{
    RunCapacity capacity;
    capacity.shares = machine.cores <= 1 ? 1 : std::clamp(machine.cores / 2, 2, MostShares);
    capacity.memory = machine.availableMemory / 4 * 3;
    return capacity;
}

TaskNeeds encode_needs(int width, int height)
{
    const qint64 pixels = qint64(std::max(width, 0)) * std::max(height, 0);
    TaskNeeds needs;
    needs.shares = pixels >= FourSharePixels ? 4 : pixels >= TwoSharePixels ? 2 : 1;
    needs.memory = ChildBase + pixels * BytesPerSourcePixel;
    return needs;
}

TaskNeeds rewrap_needs()
{
    // Copying packets costs a core a tenth of what reading and writing them takes.
    return TaskNeeds{0, RewrapMemory, true};
}

TaskNeeds check_needs(bool decodes)
{
    return decodes ? TaskNeeds{1, ChildBase, false} : TaskNeeds{0, 0, false};
}

bool may_start_another(const RunCapacity &capacity, const QList<TaskNeeds> &running, const TaskNeeds &next)
{
    if (running.isEmpty())
        return true;
    if (capacity.shares <= 1)
        return false;
    TaskNeeds held{0, 0, false};
    for (const TaskNeeds &task : running) {
        held.shares += task.shares;
        held.memory += task.memory;
        held.disk = held.disk || task.disk;
    }
    if (next.disk && held.disk)
        return false;
    if (held.shares + next.shares > capacity.shares)
        return false;
    return capacity.memory <= 0 || held.memory + next.memory <= capacity.memory;
}
