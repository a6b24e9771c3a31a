#include "run/decode_errors.h"

#include "process/line_splitter.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

struct ErrorLine
{
    QLatin1StringView text;
    int weight;
};

// What decoders and demuxers of damaged files write, as ffmpeg 5.1 words it. Lines
// that a healthy cut writes (a stream joined before its first key frame: "non-existing
// PPS", "no frame!") are not among them.
constexpr ErrorLine ErrorLines[] = {
    {"Error while decoding stream #"_L1, 1},
    {"error while decoding MB"_L1, 1},
    {"MV errors in"_L1, 1},
    {"Error splitting the input into NAL units"_L1, 1},
    {"Invalid NAL unit size"_L1, 1},
    {"corrupt decoded frame"_L1, 1},
    {"ac-tex damaged"_L1, 1},
    {"Invalid frame marker"_L1, 1},
    {"Invalid sync code"_L1, 1},
    // AAC frames with garbage for content.
    {"is not allocated"_L1, 1},
    {"Reserved bit set"_L1, 1},
    {"invalid band type"_L1, 1},
    {"Prediction is not allowed in AAC-LC"_L1, 1},
    {"Input buffer exhausted before END element found"_L1, 1},
    // MP3 frames whose header was overwritten.
    {"Header missing"_L1, 1},
    // Matroska skips to the next readable cluster: seconds lost at one line.
    {"EBML number"_L1, DamageThreshold},
    {"exceeds containing master element"_L1, DamageThreshold},
};

int weight_of(const QString &line)
{
    for (const ErrorLine &error : ErrorLines) {
        if (line.contains(error.text))
            return error.weight;
    }
    return 0;
}

} // namespace

int count_decode_errors(const QByteArray &standardError)
{
    static const QRegularExpression repeated(u"^\\s*Last message repeated (\\d+) times?"_s);
    LineSplitter splitter;
    QStringList lines = splitter.push(standardError);
    lines += splitter.finish();
    int count = 0;
    int last = 0;
    for (const QString &line : std::as_const(lines)) {
        // Progress between a line and its tally.
        if (line.startsWith("frame="_L1) || line.startsWith("size="_L1))
            continue;
        const QRegularExpressionMatch match = repeated.match(line);
        if (match.hasMatch()) {
            count += last * match.captured(1).toInt();
            continue;
        }
        last = weight_of(line);
        count += last;
    }
    return count;
}
