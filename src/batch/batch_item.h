#pragma once

#include "probe.h"

#include <QString>

#include <optional>

// One file of the list: one table row, and one item of a run.
struct BatchItem
{
    QString path; // lexically normalised, unique within the list
    QString name; // last component of path
    std::optional<double> duration; // seconds; absent until a probe yields one
    std::optional<int> width;
    std::optional<int> height;
    std::optional<qint64> size;
    SourceFacts streams; // what the probe report told of its streams
    FormatFacts format; // and of the file as a whole
};
