#pragma once

#include <QString>
#include <QStringList>

// The line of ffmpeg's error output that says most about a failure: the last one that
// names a known cause, else the last that is neither blank, nor a progress or summary
// line, nor a line ffmpeg writes on its way out such as "Conversion failed!". Cut, as
// error_tail cuts, to its last 120 characters; empty when there is no such line.
QString telling_error_line(const QStringList &errorLines);

// One plain sentence for the common causes of a failure (disk full, no permission, a
// damaged or undecodable source, no stream to convert, a name too long, an encoder
// that is missing); empty for any other cause.
QString failure_explanation(const QStringList &errorLines);
