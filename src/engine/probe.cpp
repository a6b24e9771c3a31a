/*
 * Reads duration and frame size from two sources: ffprobe's JSON and the text ffmpeg prints about
 * an input. The JSON reader refuses a report of the wrong shape as a whole, while a single missing
 * or unusable value only leaves its field empty. The text reader cannot fail and returns whatever
 * it found.
 */
#include "probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

std::optional<double> seconds_from(const QJsonValue &value)
{
    bool ok = value.isDouble();
    double seconds = value.toDouble();
    if (value.isString())
        seconds = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

std::optional<int> positive_dimension(const QJsonValue &value)
{
    // toInt() gives 0 for a missing value or one that is not a whole number, so 0 means unknown.
    const int pixels = value.toInt();
    return pixels != 0 ? std::optional<int>(pixels) : std::nullopt;
}

} // namespace

std::optional<ProbeResult> parse_probe_report(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject report = document.object();
    const QJsonValue format = report.value("format"_L1);
    const QJsonValue streams = report.value("streams"_L1);
    // An absent section is accepted and reads as empty; only one of the wrong type refuses the
    // report.
    if ((!format.isUndefined() && !format.isObject()) || (!streams.isUndefined() && !streams.isArray()))
        return std::nullopt;

    ProbeResult result;
    const QJsonValue duration = format.toObject().value("duration"_L1);
    if (duration.isDouble() || (duration.isString() && !duration.toString().isEmpty()))
        result.duration = seconds_from(duration);

    for (const QJsonValue &value : streams.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type"_L1).toString() != "video"_L1)
            continue;
        result.width = positive_dimension(stream.value("width"_L1));
        result.height = positive_dimension(stream.value("height"_L1));
        break;
    }
    return result;
}

ProbeResult parse_input_description(const QString &text)
{
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    // "Duration: 00:01:30.50" gives 0 * 3600 + 1 * 60 + 30.5 = 90.5 seconds; "Duration: N/A" does
    // not match.
    static const QRegularExpression durationLine(u"Duration:\\s*(\\d+):(\\d+):(\\d+\\.\\d+)"_s);
    // Two digits are required before the x, so a codec tag such as 0x31637661 is passed over and
    // the later 1920x1080 is found.
    static const QRegularExpression videoLine(u"Video:.*?(\\d{2,5})x(\\d{2,5})"_s);

    ProbeResult result;
    for (const QString &line : text.split(lineBreak)) {
        if (!result.duration) {
            const QRegularExpressionMatch m = durationLine.match(line);
            if (m.hasMatch())
                result.duration = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
        }
        if (!result.width) {
            const QRegularExpressionMatch m = videoLine.match(line);
            if (m.hasMatch()) {
                result.width = m.captured(1).toInt();
                result.height = m.captured(2).toInt();
            }
        }
    }
    return result;
}
