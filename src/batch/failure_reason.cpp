#include "failure_reason.h"

#include "batch_texts.h"
#include "transcode_report.h"

using namespace Qt::StringLiterals;

namespace {

struct Cause
{
    QStringList patterns; // found anywhere in a line, letter case aside
    QString sentence;
};

// Most telling first: a full disk also makes the muxer fail, for instance.
const QList<Cause> &causes()
{
    static const QList<Cause> list{
        {{u"No space left on device"_s, u"Disk quota exceeded"_s}, FailureText::DiskFull},
        {{u"File name too long"_s}, FailureText::NameTooLong},
        {{u"Permission denied"_s, u"Read-only file system"_s}, FailureText::NoPermission},
        {{u"Unknown encoder"_s, u"Encoder not found"_s}, FailureText::EncoderMissing},
        {{u"does not contain any stream"_s, u"matches no streams"_s}, FailureText::NoStream},
        {{u"Invalid data found when processing input"_s, u"Error while decoding"_s, u"Invalid frame"_s,
          u"Could not find codec parameters"_s, u"Decoder (codec"_s, u"Failed to get pixel format"_s,
          u"moov atom not found"_s},
         FailureText::DamagedSource},
    };
    return list;
}

const Cause *cause_in(const QString &line)
{
    for (const Cause &cause : causes()) {
        for (const QString &pattern : cause.patterns) {
            if (line.contains(pattern, Qt::CaseInsensitive))
                return &cause;
        }
    }
    return nullptr;
}

// Lines ffmpeg writes whatever went wrong: progress, summaries, and the steps it takes
// on its way out.
bool says_nothing(const QString &rawLine)
{
    const QString line = rawLine.trimmed();
    static const QStringList generic{u"Conversion failed!"_s, u"Error marking filters as finished"_s,
                                     u"Exiting normally, received signal 15."_s,
                                     u"Exiting normally, received signal 2."_s};
    static const QStringList starts{u"frame="_s, u"size="_s, u"video:"_s, u"Press [q]"_s,
                                    u"Last message repeated"_s, u"Cannot determine format of input stream"_s};
    if (line.isEmpty() || generic.contains(line))
        return true;
    for (const QString &start : starts) {
        if (line.startsWith(start))
            return true;
    }
    return false;
}

} // namespace

QString telling_error_line(const QStringList &errorLines)
{
    // The last line that names a known cause, else the last that says anything at all.
    for (auto line = errorLines.crbegin(); line != errorLines.crend(); ++line) {
        if (cause_in(*line))
            return error_tail(*line);
    }
    for (auto line = errorLines.crbegin(); line != errorLines.crend(); ++line) {
        if (!says_nothing(*line))
            return error_tail(*line);
    }
    return {};
}

QString failure_explanation(const QStringList &errorLines)
{
    for (const Cause &cause : causes()) {
        for (const QString &line : errorLines) {
            if (cause_in(line) == &cause)
                return cause.sentence;
        }
    }
    return {};
}
