#pragma once

#include "item_state.h"
#include "media/probe.h"
#include "result.h"

#include <QString>
#include <QStringList>

#include <optional>

// The reason shown for a failed transcode: the last 120 characters of the last line of
// standard error; empty when it holds nothing but white space.
QString error_tail(const QString &stderrText);

// The line of ffmpeg's error output that says most about a failure, the last of its
// rank: one that names a known cause; else an encoder's, muxer's or demuxer's own line;
// else any other line of ffmpeg's; else a generic one ("Error while opening encoder …");
// else the description of the streams. Progress, statistics, queue notes and the lines
// ffmpeg writes on its way out ("Conversion failed!") never count. Without the
// components' memory addresses, trimmed and cut as error_tail cuts; empty when no line
// counts.
QString telling_error_line(const QStringList &errorLines);

// Whether ffmpeg says it could not finish its output, which it does not count as a
// failure: the file is then cut short or unreadable, whatever its exit code.
bool output_left_unfinished(const QStringList &errorLines);

// The common cause of a failure that the lines name (disk full, no permission, a codec
// this ffmpeg cannot decode, named in words a user knows where the source's streams tell
// it, a damaged source, no stream to convert, a stream the `container` (as "MP4") refuses, a name too long, an encoder that is
// missing); nothing for any other cause.
std::optional<ItemFailure> known_cause(const QStringList &errorLines, const SourceFacts &source = {},
                                       const QString &container = {});

// The cause of a write the system refused, where its code tells one.
std::optional<ItemFailure> write_failure(WriteError error);

// A picture or a sound this ffmpeg cannot identify: its codec in words where the
// container's code tells it, else the kind of stream.
ItemFailure unidentified_stream(const StreamFacts &stream);
