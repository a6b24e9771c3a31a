/*
 * Tells what is known of a listed file before and after its probe, and makes the unprobed entry.
 */
#include "list/batch_item.h"

#include <algorithm>

const ProbeResult &BatchItem::facts() const
{
    // Static because a reference to it is returned, which must outlive the call.
    static const ProbeResult unknown;
    return probe ? *probe : unknown;
}

bool BatchItem::readable() const
{
    if (!probe)
        return false;
    if (probe->duration)
        return true;
    return std::any_of(probe->streams.cbegin(), probe->streams.cend(), [](const StreamFacts &stream) {
        if (!carries_rate(stream))
            return false;
        // One stream that passes is enough when no duration is stated.
        return stream.type == StreamFacts::Type::Video ? stream.width > 0 && stream.height > 0 : stream.channels > 0;
    });
}

BatchItem list_item(ItemId id, const QString &path, PathFlavor flavor)
{
    return BatchItem{id, path, file_name_part(path, flavor), std::nullopt};
}
