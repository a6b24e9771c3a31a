#include "run_capacity.h"

#include <algorithm>

namespace {

constexpr int MostChildren = 8;
// Peak memory of one child measured with Debian's ffmpeg 5.1 and x264 on two cores:
// 127 MB for a 360p source, 552 MB for 1080p, 694 MB for a 4K HEVC one scaled to 1080p.
// The picture's share is counted at the source's size, as if it were encoded there too,
// so that a 4K or 8K source kept at its size (custom settings) is not underestimated;
// more cores give x264 more frame threads, and more frames in flight, as well.
constexpr qint64 ChildBase = 150LL * 1024 * 1024;
constexpr qint64 BytesPerSourcePixel = 200;

} // namespace

RunCapacity run_capacity(const MachineResources &machine)
{
    RunCapacity capacity;
    capacity.children = machine.cores <= 1 ? 1 : std::clamp(machine.cores / 2, 2, MostChildren);
    capacity.memory = machine.availableMemory / 4 * 3;
    return capacity;
}

qint64 child_memory(int width, int height)
{
    return ChildBase + qint64(std::max(width, 0)) * std::max(height, 0) * BytesPerSourcePixel;
}

bool may_start_another(const RunCapacity &capacity, int running, qint64 held, qint64 need)
{
    if (running == 0)
        return true;
    if (running >= capacity.children)
        return false;
    return capacity.memory <= 0 || held + need <= capacity.memory;
}
