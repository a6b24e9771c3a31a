#pragma once

#include "media/containers.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The date the source was recorded, as its container says: none when the text is not a
// date, or is the zero of a clock that was never set (1904 for MP4, 1970 elsewhere).
std::optional<QDateTime> recorded_date(const QString &creationTime);

// What the output's creation_time must be set to, beyond what copying the source's
// metadata gives; nothing when the copy is right. A date inside the source is kept
// where the container can hold it and left out (an empty value) where it cannot: a
// wrapped date would be wrong. Without one, the file's modification time stands in,
// where the container can hold it; a text that is no date is never copied.
std::optional<QString> creation_time_override(const QString &creationTime, const QDateTime &fileModified,
                                              const ContainerTraits &container);
