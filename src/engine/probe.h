#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the file list shows of a media file.
struct ProbeResult
{
    std::optional<double> duration; // seconds
    std::optional<int> width;
    std::optional<int> height;
    qint64 size = 0; // bytes, 0 when unreadable
};

// Reads ffprobe's JSON report; nothing when it is not a report of the expected shape.
// The size is left at 0.
std::optional<ProbeResult> parse_probe_report(const QByteArray &json);

// Reads the duration and frame size from the text "ffmpeg -i" prints on standard error.
// The size is left at 0.
ProbeResult parse_input_description(const QString &text);
