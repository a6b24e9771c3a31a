#include "list/batch_item.h"

const ProbeResult &BatchItem::facts() const
{
    static const ProbeResult unknown;
    return probe ? *probe : unknown;
}

BatchItem list_item(ItemId id, const QString &path, PathFlavor flavor)
{
    return BatchItem{id, path, file_name_part(path, flavor), std::nullopt};
}
