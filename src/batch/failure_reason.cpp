#include "failure_reason.h"

#include "batch_texts.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Python's idea of white space and line ends, which the tail rules follow: besides
// Qt's white space it counts the separators U+001C to U+001F.
bool is_tail_space(char32_t c)
{
    return QChar::isSpace(c) || (c >= 0x1c && c <= 0x1f);
}

bool is_line_boundary(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0b || c == 0x0c || (c >= 0x1c && c <= 0x1e) || c == 0x85
           || c == 0x2028 || c == 0x2029;
}

struct Cause
{
    QStringList patterns; // found anywhere in a line, letter case aside
    FailureCause cause;
};

// Most telling first: a full disk also makes the muxer fail, for instance.
const QList<Cause> &causes()
{
    static const QList<Cause> list{
        {{u"No space left on device"_s, u"Disk quota exceeded"_s}, FailureCause::DiskFull},
        {{u"File name too long"_s}, FailureCause::NameTooLong},
        {{u"Read-only file system"_s, u"media is write protected"_s}, FailureCause::ReadOnlyVolume},
        {{u"Permission denied"_s, u"Access is denied"_s}, FailureCause::NoPermission},
        {{u"Unknown encoder"_s, u"Encoder not found"_s}, FailureCause::EncoderMissing},
        // OpenH264 takes no picture under 16 pixels across.
        {{u"which is less than 16"_s}, FailureCause::PictureTooSmall},
        {{u"does not contain any stream"_s, u"matches no streams"_s}, FailureCause::NoStream},
        // The container takes no stream of this codec.
        {{u"does not yet support muxing"_s, u"codec not currently supported in container"_s,
          u"Can't write packet with unknown timestamp"_s},
         FailureCause::MuxerRefused},
        {{u"Decoder (codec"_s}, FailureCause::DecoderMissing},
        {{u"Invalid data found when processing input"_s, u"Error while decoding"_s, u"Invalid frame"_s,
          u"Could not find codec parameters"_s, u"Failed to get pixel format"_s,
          u"moov atom not found"_s},
         FailureCause::DamagedSource},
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

// How much a line of ffmpeg's error output says about why it failed.
enum class Weight {
    Nothing, // never shown: progress, statistics, queue notes, ffmpeg's way out, blank lines
    Dump, // the banner and the description of the streams, written before anything failed
    Generic, // what ffmpeg says whatever went wrong
    Plain, // any other line of ffmpeg's own
    Component, // an encoder's, muxer's, demuxer's or filter's own line
    KnownCause, // names a cause that has a sentence
};

// "[libx264 @ 0x5581] width not divisible by 2": the component in brackets, then its words.
// A Windows build prints the address without "0x".
const QRegularExpression &component_prefix()
{
    static const QRegularExpression prefix(uR"(^(\[[^\]]+ @ (?:0x)?[0-9a-fA-F]+\]\s*)+)"_s);
    return prefix;
}

bool starts_with_any(const QString &line, const QStringList &starts)
{
    for (const QString &start : starts) {
        if (line.startsWith(start))
            return true;
    }
    return false;
}

bool contains_any(const QString &line, const QStringList &parts)
{
    for (const QString &part : parts) {
        if (line.contains(part))
            return true;
    }
    return false;
}

Weight weight_of(const QString &rawLine)
{
    const QString line = rawLine.trimmed();
    if (line.isEmpty())
        return Weight::Nothing;
    // Progress, the closing summary, and the steps ffmpeg takes on its way out.
    static const QStringList progress{u"frame="_s, u"size="_s, u"video:"_s, u"Press [q]"_s,
                                      u"Last message repeated"_s, u"Exiting normally"_s,
                                      u"Conversion failed!"_s, u"Error marking filters as finished"_s,
                                      u"Cannot determine format of input stream"_s};
    if (starts_with_any(line, progress))
        return Weight::Nothing;
    const QRegularExpressionMatch component = component_prefix().match(line);
    const QString words = component.hasMatch() ? line.mid(component.capturedLength()) : line;
    // Encoders' statistics and notes on closing, written on every way out.
    static const QStringList statistics{u"Qavg:"_s, u"kb/s:"_s, u"frame I:"_s, u"frame P:"_s,
                                        u"frame B:"_s, u"mb I "_s, u"mb P "_s, u"mb B "_s,
                                        u"ref P "_s, u"ref B "_s, u"8x8 transform"_s, u"coded y,uvDC"_s,
                                        u"i16 v,h"_s, u"i8 v,h"_s, u"i4 v,h"_s, u"i8c dc,h"_s,
                                        u"Weighted P-Frames"_s, u"consecutive B-frames"_s, u"direct mvs"_s,
                                        u"final ratefactor"_s, u"using cpu capabilities"_s, u"using SAR="_s,
                                        u"profile "_s, u"264 - core"_s, u"Starting second pass"_s};
    if (starts_with_any(words, statistics) || words.contains(u"frames left in the queue"_s))
        return Weight::Nothing;
    if (cause_in(line))
        return Weight::KnownCause;
    if (component.hasMatch())
        return Weight::Component;
    static const QStringList generic{u"Error while opening encoder"_s, u"Error initializing output stream"_s,
                                     u"Could not write header for output file"_s, u"Error while filtering"_s,
                                     u"Error while processing the decoded data"_s};
    if (contains_any(line, generic))
        return Weight::Generic;
    static const QStringList dump{u"ffmpeg version"_s, u"Input #"_s, u"Output #"_s, u"Stream mapping:"_s};
    if (rawLine.front().isSpace() || starts_with_any(line, dump))
        return Weight::Dump;
    return Weight::Plain;
}

// The line as the status shows it: without the components' memory addresses, which
// say nothing to a user, and cut as error_tail cuts.
QString shown(const QString &line)
{
    static const QRegularExpression address(uR"( @ (?:0x)?[0-9a-fA-F]+\])"_s);
    QString text = line;
    if (const QRegularExpressionMatch prefix = component_prefix().match(text); prefix.hasMatch()) {
        QString components = prefix.captured(0);
        components.replace(address, u"]"_s);
        text = components + text.mid(prefix.capturedLength());
    }
    return error_tail(text);
}

// Codecs by ffprobe's name or the container's code, in the words their users know them by.
const QList<std::pair<QStringList, QString>> &codec_words()
{
    static const QList<std::pair<QStringList, QString>> words{
        {{u"av1"_s, u"av01"_s, u"dav1"_s}, u"AV1 视频"_s},
        {{u"hevc"_s, u"hvc1"_s, u"hev1"_s, u"dvh1"_s, u"dvhe"_s}, u"HEVC（H.265）视频"_s},
        {{u"vvc"_s, u"vvc1"_s, u"vvi1"_s}, u"H.266（VVC）视频"_s},
        {{u"vp9"_s, u"vp09"_s}, u"VP9 视频"_s},
        {{u"apac"_s}, u"苹果空间音频"_s},
        {{u"ac-4"_s, u"ac4"_s}, u"AC-4 音频"_s},
    };
    return words;
}

// The codec in words where one of `names` is known by users, else the kind of stream.
ItemFailure unsupported(const QStringList &names, const StreamFacts *stream)
{
    for (const auto &[codecs, words] : codec_words()) {
        for (const QString &name : names) {
            if (codecs.contains(name.toLower()))
                return {FailureCause::DecoderMissing, words};
        }
    }
    if (!stream || (stream->type != StreamFacts::Type::Video && stream->type != StreamFacts::Type::Audio))
        return {FailureCause::StreamUnsupported, FailureText::KindEither};
    return {FailureCause::StreamUnsupported,
            stream->type == StreamFacts::Type::Video ? FailureText::KindVideo : FailureText::KindAudio};
}

// "Decoder (codec av1) not found for input stream #0:0": the codec where ffmpeg or the
// source's streams tell it, else the kind of stream.
ItemFailure missing_decoder(const QString &line, const SourceFacts &source)
{
    static const QRegularExpression decoder(uR"(Decoder \(codec (\S+)\) not found for input stream #\d+:(\d+))"_s);
    const QRegularExpressionMatch match = decoder.match(line);
    const int index = match.hasMatch() ? match.captured(2).toInt() : -1;
    const auto stream = std::find_if(source.cbegin(), source.cend(),
                                     [index](const StreamFacts &each) { return each.index == index; });
    QStringList names{match.captured(1)};
    if (stream != source.cend())
        names << stream->codec << stream->codecTag;
    return unsupported(names, stream != source.cend() ? &*stream : nullptr);
}

} // namespace

ItemFailure unidentified_stream(const StreamFacts &stream)
{
    return unsupported({stream.codecTag}, &stream);
}

QString error_tail(const QString &stderrText)
{
    const QList<uint> text = stderrText.toUcs4();
    qsizetype end = text.size();
    while (end > 0 && is_tail_space(text[end - 1]))
        --end;
    qsizetype begin = 0;
    while (begin < end && is_tail_space(text[begin]))
        ++begin;
    qsizetype start = end;
    while (start > begin && !is_line_boundary(text[start - 1]))
        --start;
    const qsizetype from = std::max(start, end - 120);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(text.constData() + from), end - from);
}

QString telling_error_line(const QStringList &errorLines)
{
    // The last of the lines that say the most.
    const QString *best = nullptr;
    Weight bestWeight = Weight::Nothing;
    for (const QString &line : errorLines) {
        const Weight weight = weight_of(line);
        if (weight != Weight::Nothing && weight >= bestWeight) {
            best = &line;
            bestWeight = weight;
        }
    }
    return best ? shown(*best) : QString();
}

std::optional<ItemFailure> write_failure(WriteError error)
{
    switch (error) {
    case WriteError::ReadOnlyVolume:
        return ItemFailure{FailureCause::ReadOnlyVolume, {}};
    case WriteError::NoPermission:
        return ItemFailure{FailureCause::NoPermission, {}};
    case WriteError::NameTooLong:
        return ItemFailure{FailureCause::NameTooLong, {}};
    case WriteError::DiskFull:
        return ItemFailure{FailureCause::DiskFull, {}};
    case WriteError::Other:
        break;
    }
    return std::nullopt;
}

std::optional<ItemFailure> known_cause(const QStringList &errorLines, const SourceFacts &source,
                                       const QString &container)
{
    for (const Cause &cause : causes()) {
        for (const QString &line : errorLines) {
            if (cause_in(line) != &cause)
                continue;
            if (cause.cause == FailureCause::DecoderMissing)
                return missing_decoder(line, source);
            if (cause.cause == FailureCause::MuxerRefused)
                return ItemFailure{cause.cause, container};
            return ItemFailure{cause.cause, {}};
        }
    }
    return std::nullopt;
}

bool output_left_unfinished(const QStringList &errorLines)
{
    return std::any_of(errorLines.cbegin(), errorLines.cend(), [](const QString &line) {
        return line.contains("Error writing trailer"_L1, Qt::CaseInsensitive);
    });
}
