#pragma once

#include "item_id.h"
#include "path_rules.h"
#include "media/probe.h"

#include <QString>

#include <optional>


// One file of the list, from the moment it is added through its probe to a run: one
// table row, and one item of a run.
struct BatchItem
{
    ItemId id = 0;
    QString path; // lexically normalised, unique within the list
    QString name; // last component of path
    std::optional<ProbeResult> probe; // absent until a probe answers with a report

    // What the probe found; nothing is known before it answers.
    const ProbeResult &facts() const;
    std::optional<double> duration() const { return probe ? probe->duration : std::nullopt; }
    // Whether a run can take it: its probe found a duration, or a picture of known size
    // or a sound of known channels. A live recording, a browser's among them, states no
    // duration.
    bool readable() const;
};

// A file as the list takes it, not yet probed.
BatchItem list_item(ItemId id, const QString &path, PathFlavor flavor = native_path_flavor());
