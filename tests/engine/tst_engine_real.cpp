/*
 * Runs the real ffmpeg and ffprobe on small clips and compares what they produce with fixed
 * expectations. One temporary directory holds everything: initTestCase fills it with sources that
 * later tests open by name, and some tests add their own. Conversions go through convert, which
 * probes the source, has a command built from the findings and runs it. The tests then read the
 * output back with ffprobe or ffmpeg, since a zero exit code says nothing of size, rate, sound or
 * scan. Data-driven tests take their rows from the slot of the same name ending in _data.
 */
#include "media_clips.h"
#include "command/transcode_command.h"
#include "media/matroska_file.h"
#include "probe_wait.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// How the real ffmpeg ended on a file's command.
struct Conversion
{
    bool built = false; // false: no command, for the reason in `errors`
    // Stays -1 for a command that was never built, so that it cannot be taken for ffmpeg's
    // success, 0.
    int exitCode = -1;
    QByteArray errors; // its standard error
    bool ok() const { return built && exitCode == 0; }
};

// An output's sound, its second stream, as ffprobe reports it; its rate in kbit/s.
QJsonObject output_sound(const QString &path)
{
    // The sound is found by position, so the picture must come first. With fewer than two streams,
    // at(1) gives an undefined value and the result is an empty object; the callers' check of
    // codec_type then fails.
    return probe_entries(path, u"stream=codec_type,channel_layout,bit_rate"_s).value("streams"_L1).toArray().at(1).toObject();
}

double kbps_of(const QJsonObject &stream)
{
    return stream.value("bit_rate"_L1).toString().toDouble() / 1000;
}

// The file's command, as the probe's findings make it, run with the real ffmpeg.
Conversion convert(const QString &src, const QString &dst, const PresetChoice &choice)
{
    Conversion conversion;
    const ToolPaths tools = locate_tools();
    const std::optional<ProbeResult> probed = probe_and_wait(src);
    if (!probed) {
        conversion.errors = "the probe failed";
        return conversion;
    }
    // The probe's streams, not the clip's known make-up, decide the command, so a wrong finding
    // shows in the output. A refusal to build comes back as a text in `errors` with `built` still
    // false, which tells it from a run that failed.
    const Result<TranscodeCommand> command =
        build_transcode_command(detect_engine_and_wait(tools.ffmpeg), output_settings(choice), probed->streams, src);
    if (!command) {
        conversion.errors = command.error().toUtf8();
        return conversion;
    }
    conversion.built = true;
    QProcess ffmpeg;
    // The built arguments do not hold the output's name; it is added last, after the options that
    // apply to it.
    ffmpeg.start(tools.ffmpeg, command->args + QStringList{dst});
    ffmpeg.waitForFinished(120000);
    // An exit code means nothing after a crash, so a crash is recorded as -1, which ok() rejects.
    conversion.exitCode = ffmpeg.exitStatus() == QProcess::NormalExit ? ffmpeg.exitCode() : -1;
    conversion.errors = ffmpeg.readAllStandardError();
    return conversion;
}

} // namespace

// The real ffmpeg and ffprobe beside the program, on clips made here.
class TestEngineReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void encoder_choice();
    void probe_data();
    void probe();
    void transcode_data();
    void transcode();
    void shape_data();
    void shape();
    void interlaced_dv_that_does_not_say_so();
    void progressive_frames_pass_the_scan_filter();
    void camcorder_stream_turning_interlaced();
    void surround_sound_plays_everywhere_data();
    void surround_sound_plays_everywhere();
    void sound_of_unstated_rate_keeps_its_rate_data();
    void sound_of_unstated_rate_keeps_its_rate();
    void odd_stream_layouts_data();
    void odd_stream_layouts();
    void matroska_head_tells_what_the_probe_tells();

private:
    // Shared by all the tests and deleted with its contents along with this object. Each output
    // needs a name of its own, or it would meet a file an earlier test left.
    QTemporaryDir m_dir;
    QString m_wide;
};

// Qt Test runs this once before the other slots and skips them if it fails, so no test starts with
// half of the sources.
void TestEngineReal::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_wide = m_dir.filePath(u"wide source.mkv"_s);
    // Richer than any preset: its outputs are not held to what it spends.
    QVERIFY(make_clip(m_wide, 2048, 1152, 3.0,
                      {u"-b:v"_s, u"12M"_s, u"-c:a"_s, u"aac"_s}));
    // Odd both ways, for the rows that expect 160x120: each side loses one line.
    QVERIFY(make_clip(m_dir.filePath(u"odd.mkv"_s), 161, 121, 1.0));
    // One second at 25 frames a second; probe() checks the length and
    // progressive_frames_pass_the_scan_filter() the 25 frames.
    QVERIFY(make_clip(m_dir.filePath(u"landscape.mp4"_s), 320, 240, 1.0));
    // The name outside ASCII also takes path encoding through the probe and the command.
    QVERIFY(make_clip(m_dir.filePath(u"竖屏.mp4"_s), 1080, 1920, 1.0));
    QVERIFY(make_audio_clip(m_dir.filePath(u"audio.m4a"_s), 1.0));
    // Made at build time by the build machine's ffmpeg: the one a Windows build carries
    // decodes AV1 but encodes none.
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_AV1_CLIP), m_dir.filePath(u"av1.mkv"_s)));
    // Non-square pixels as DVD, HDV and NTSC wide store them, in MPEG-2.
    QVERIFY(make_clip(m_dir.filePath(u"dvd.ts"_s), 720, 576, 1.0, {u"-vf"_s, u"setsar=64/45"_s, u"-c:v"_s, u"mpeg2video"_s}));
    QVERIFY(make_clip(m_dir.filePath(u"hdv.ts"_s), 1440, 1080, 1.0, {u"-vf"_s, u"setsar=4/3"_s, u"-c:v"_s, u"mpeg2video"_s}));
    QVERIFY(make_clip(m_dir.filePath(u"ntsc.ts"_s), 720, 480, 1.0, {u"-vf"_s, u"setsar=32/27"_s, u"-c:v"_s, u"mpeg2video"_s}));
    // Odd and tiny sizes, losslessly: no H.264 encoder takes them.
    QVERIFY(make_clip(m_dir.filePath(u"big odd.mkv"_s), 2627, 1627, 0.2, {u"-c:v"_s, u"ffv1"_s}));
    // The smallest cases for rounding to even sides: 3 goes down to 2, while the 1 of the next
    // clip must go up to 2, as 0 is no size.
    QVERIFY(make_clip(m_dir.filePath(u"3x3.mkv"_s), 3, 3, 0.2, {u"-c:v"_s, u"ffv1"_s}));
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=red:size=1x1:rate=25:duration=0.2,format=rgb24"_s, u"-c:v"_s,
                        u"ffv1"_s, m_dir.filePath(u"1x1.mkv"_s)}));
    // PAL DV in AVI, whose stream names no field order: 50 moving fields a second woven
    // into 25 frames.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=720x288:rate=50:duration=4"_s, u"-vf"_s,
                        u"weave=first_field=top"_s, u"-c:v"_s, u"dvvideo"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                        m_dir.filePath(u"pal dv.avi"_s)}));
    // Plain text under a video's name. It reaches the disk when `text` is destroyed at the end of
    // this function, before any test reads it.
    QFile text(m_dir.filePath(u"notes.mp4"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("this is not a video\n");
}

void TestEngineReal::encoder_choice()
{
    // OpenH264 where this ffmpeg offers it (the LGPL build the release carries), with no
    // strictness option; otherwise the generic h264, which needs one.
    const QString ffmpeg = locate_tools().ffmpeg;
    const EngineCapabilities engine = detect_engine_and_wait(ffmpeg);
    const QString listing = tool_output(ffmpeg, {u"-hide_banner"_s, u"-encoders"_s});
    // The spaces on both sides match the encoder's whole name in its column, not a longer name
    // that contains it.
    if (listing.contains(u" libopenh264 "_s)) {
        QCOMPARE(engine.encoder.name, u"libopenh264"_s);
        QVERIFY(!engine.encoder.strict);
    } else {
        QCOMPARE(engine.encoder.name, u"h264"_s);
        QVERIFY(engine.encoder.strict);
    }
    QVERIFY(engine.toneMapping);
}

void TestEngineReal::probe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasDuration");
    QTest::addColumn<int>("width"); // 0: absent
    QTest::addColumn<int>("height");
    QTest::newRow("landscape") << u"landscape.mp4"_s << true << 320 << 240;
    QTest::newRow("portrait") << u"竖屏.mp4"_s << true << 1080 << 1920;
    QTest::newRow("audio only") << u"audio.m4a"_s << true << 0 << 0;
    QTest::newRow("not media") << u"notes.mp4"_s << false << 0 << 0;
}

void TestEngineReal::probe()
{
    QFETCH(QString, name);
    QFETCH(bool, hasDuration);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString path = m_dir.filePath(name);
    const std::optional<ProbeResult> result = probe_and_wait(path);
    // Text that is no media must give a result too: the probe has run, and only the duration and
    // the sides are absent.
    QVERIFY(result);
    QCOMPARE(result->duration.has_value(), hasDuration);
    // The duration may be read only where there is one. A clip's length is made of whole frames
    // and audio packets, hence the tenth of a second allowed.
    if (hasDuration)
        QVERIFY2(qAbs(*result->duration - 1.0) < 0.1, qPrintable(QString::number(*result->duration)));
    // An absent side becomes 0, so it compares equal to the row's 0.
    QCOMPARE(result->width.value_or(0), width);
    QCOMPARE(result->height.value_or(0), height);
    QCOMPARE(result->size, QFileInfo(path).size());
}

void TestEngineReal::transcode_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("kbps"); // OpenH264's video rate; 0 where the rate is not set
    QTest::addColumn<int>("frames"); // every frame decoded and counted; 0 where not counted

    CustomOptions small;
    small.container = Container::Mkv;
    // The width limit also sets the height: 1152 x 854 / 2048 is 480.375, which comes out as 480.
    small.width = 854;
    small.fps = 24;
    CustomOptions copy;
    copy.container = Container::Mov;
    copy.keep_codec = true;
    // The source is 2048x1152 at 25 frames a second, as the stream copy row shows. Short brings it
    // down to 1920x1080 and raises it to 30 frames; Hd, in the next row, gives 1280x720 and leaves
    // the 25.
    QTest::newRow("short") << u"wide source.mkv"_s << PresetChoice{PresetKey::Short, std::nullopt} << u"short.mp4"_s << u"h264"_s << 1920 << 1080 << 30.0 << 5000 << 0;
    QTest::newRow("hd") << u"wide source.mkv"_s << PresetChoice{PresetKey::Hd, std::nullopt} << u"hd.mp4"_s << u"h264"_s << 1280 << 720 << 25.0 << 2500 << 0;
    QTest::newRow("custom mkv 854 24") << u"wide source.mkv"_s << PresetChoice{PresetKey::Custom, small} << u"small.mkv"_s << u"h264"_s << 854 << 480 << 24.0 << 2500 << 0;
    // The source made by make_clip is H.264 in Matroska; stream copy keeps it.
    QTest::newRow("odd-sized source under a width limit") << u"odd.mkv"_s << PresetChoice{PresetKey::Short, std::nullopt} << u"odd.mp4"_s << u"h264"_s << 160 << 120 << 30.0 << 0 << 0;
    // A copy keeps whatever the source holds (an empty codec: the source's own).
    QTest::newRow("AV1 source") << u"av1.mkv"_s << PresetChoice{PresetKey::Short, std::nullopt} << u"av1.mp4"_s << u"h264"_s << 320 << 240 << 30.0 << 0 << 60;
    // Size and frame rate are the source's own, since a copied picture is neither scaled nor
    // resampled; for the same reason no bit rate is expected.
    QTest::newRow("custom stream copy") << u"wide source.mkv"_s << PresetChoice{PresetKey::Custom, copy} << u"copy.mov"_s << QString() << 2048 << 1152 << 25.0 << 0 << 0;
}

void TestEngineReal::transcode()
{
    QFETCH(QString, source);
    QFETCH(PresetChoice, choice);
    QFETCH(QString, output);
    const QString dst = m_dir.filePath(output);
    const Conversion conversion = convert(m_dir.filePath(source), dst, choice);
    QVERIFY2(conversion.ok(), conversion.errors.right(500).constData());

    const ClipFacts facts = probe_streams(dst);
    QVERIFY(facts.ok);
    QFETCH(QString, videoCodec);
    QCOMPARE(facts.video_codec, videoCodec.isEmpty() ? probe_streams(m_dir.filePath(source)).video_codec : videoCodec);
    // This holds for the stream copy as well, because the wide source was made with AAC sound.
    QCOMPARE(facts.audio_codec, u"aac"_s);
    QTEST(facts.width, "width");
    QTEST(facts.height, "height");
    QFETCH(double, fps);
    // Half a frame still tells the rates in the rows, 24, 25 and 30, apart.
    QVERIFY2(qAbs(facts.fps - fps) < 0.5, qPrintable(QString::number(facts.fps)));

    // OpenH264 is given a bit rate: the stream comes near it.
    QFETCH(int, kbps);
    if (kbps > 0 && detect_engine_and_wait(locate_tools().ffmpeg).encoder.name == "libopenh264"_L1) {
        // The whole file's rate: every container states it, the video's own not always.
        const int measured = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-show_entries"_s,
                                                            u"format=bit_rate"_s, u"-of"_s, u"default=nw=1:nk=1"_s, dst})
                                 .trimmed()
                                 .toInt()
                             / 1000;
        // The container's rate covers sound too, so the sound's 192 is added to the picture's
        // rate. For Short that makes 5192, and anything from 2597 to 7787 kbit/s passes: wide
        // enough for a three-second clip, narrow enough to notice a rate that was not applied.
        const int expected = kbps + 192;
        QVERIFY2(measured > expected / 2 && measured < expected * 3 / 2, qPrintable(u"%1 kb/s"_s.arg(measured)));
    }

    // Every second of the source comes through, at the preset's rate.
    QFETCH(int, frames);
    if (frames > 0) {
        QCOMPARE(decoded_frames(dst), frames);
    }
}

namespace {

// Width over height as shown: the stored size times the pixels' own aspect.
double display_aspect(const QString &path, int *width = nullptr, int *height = nullptr)
{
    // Standard output alone: a message ffprobe gives on standard error must not be read
    // as the fields.
    QJsonObject stream;
    const QJsonArray streams =
        probe_entries(path, u"stream=codec_type,width,height,sample_aspect_ratio"_s).value("streams"_L1).toArray();
    // The first video stream counts, wherever it stands. Without one `stream` stays empty, the
    // sides read as 0 and the function returns 0 instead of dividing by a zero height.
    for (const QJsonValue &each : streams) {
        if (each.toObject().value("codec_type"_L1).toString() == "video"_L1) {
            stream = each.toObject();
            break;
        }
    }
    const int w = stream.value("width"_L1).toInt();
    const int h = stream.value("height"_L1).toInt();
    const QStringList sar = stream.value("sample_aspect_ratio"_L1).toString().split(u':');
    // ffprobe gives the aspect as "64:45". For 720x576 that makes 720 x 64 / 45 / 576, or 1.778.
    // An aspect that is missing, or has a zero on either side, counts as square pixels.
    const double pixel = sar.size() == 2 && sar.at(1).toDouble() > 0 && sar.at(0).toDouble() > 0
                             ? sar.at(0).toDouble() / sar.at(1).toDouble()
                             : 1.0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return h > 0 ? w * pixel / h : 0;
}

// The limit goes in as the width, and the other options keep their defaults. 0 sets no limit, as
// the rows named "kept size" use it.
PresetChoice custom_limit(int limit)
{
    CustomOptions options;
    options.width = limit;
    return {PresetKey::Custom, options};
}

} // namespace

void TestEngineReal::shape_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<int>("width"); // 0: only the aspect is checked
    QTest::addColumn<int>("height");

    const PresetChoice shortPreset{PresetKey::Short, std::nullopt};
    const PresetChoice hd{PresetKey::Hd, std::nullopt};
    // Pixels are made square by widening: 720 x 64/45 is 1024. That is under Short's 1920, so
    // nothing is scaled down.
    QTest::newRow("DVD 16:9, short") << u"dvd.ts"_s << shortPreset << 1024 << 576;
    // Shown as 1440 x 4/3 = 1920 by 1080, which Hd then brings to 1280x720. Scaling from the
    // stored 1440 would give the wrong shape.
    QTest::newRow("HDV 4:3, hd") << u"hdv.ts"_s << hd << 1280 << 720;
    // 720 x 32/27 is 853.3, taken down to the even 852.
    QTest::newRow("NTSC wide, kept size") << u"ntsc.ts"_s << custom_limit(0) << 852 << 480;
    QTest::newRow("square pixels") << u"landscape.mp4"_s << hd << 320 << 240;
    QTest::newRow("odd, kept size") << u"odd.mkv"_s << custom_limit(0) << 160 << 120;
    // Each odd side loses one line and nothing else, also at a size far above the presets'.
    QTest::newRow("large odd, kept size") << u"big odd.mkv"_s << custom_limit(0) << 2626 << 1626;
    QTest::newRow("3x3") << u"3x3.mkv"_s << custom_limit(0) << 2 << 2;
    QTest::newRow("1x1") << u"1x1.mkv"_s << custom_limit(0) << 2 << 2;
    // The limit applies to the longer edge, here the height: 1920 becomes 1280 and 1080 becomes
    // 720. Applied to the width, it would leave this picture at full size.
    QTest::newRow("portrait under 720P's long edge") << u"竖屏.mp4"_s << custom_limit(1280) << 720 << 1280;
    QTest::newRow("landscape under 480P's long edge") << u"wide source.mkv"_s << custom_limit(854) << 854 << 480;
}

void TestEngineReal::shape()
{
    QFETCH(QString, source);
    QFETCH(PresetChoice, choice);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString src = m_dir.filePath(source);
    const QString dst = m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + u".mp4"_s);
    const Conversion conversion = convert(src, dst, choice);
    // Checked apart from ok(): the command must be built even for sizes the encoder refuses, so
    // that the failure expected below is ffmpeg's own.
    QVERIFY(conversion.built);
    // OpenH264 takes no picture under 16 pixels across; the failure names the cause.
    if (detect_engine_and_wait(locate_tools().ffmpeg).encoder.name == u"libopenh264"_s && std::min(width, height) < 16) {
        // With OpenH264 the two rows that expect 2x2 end here. With another encoder they go on and
        // must really give 2x2.
        QVERIFY(conversion.exitCode != 0);
        QVERIFY2(conversion.errors.contains("less than 16"), conversion.errors.right(300).constData());
        return;
    }
    QVERIFY2(conversion.ok(), conversion.errors.right(500).constData());
    int outWidth = 0;
    int outHeight = 0;
    const double shown = display_aspect(dst, &outWidth, &outHeight);
    QCOMPARE(outWidth, width);
    QCOMPARE(outHeight, height);
    // As the source shows it, within one per cent (an edge line dropped from a tiny
    // picture aside).
    if (width >= 16) {
        // Rounding to even sides shifts the shape a little. The NTSC row gives 852/480 = 1.775
        // against 1.778 for the source, 0.16 per cent off, while ignoring the pixels' aspect would
        // be off by 15 per cent or more.
        const double source_aspect = display_aspect(src);
        QVERIFY2(qAbs(shown / source_aspect - 1) < 0.01, qPrintable(u"%1 against %2"_s.arg(shown).arg(source_aspect)));
    }
}

namespace {

// What idet finds in a file's frames: the interlaced ones and all.
std::pair<int, int> interlaced_frames(const QString &path)
{
    // The null output throws the frames away; only idet's summary is wanted. ffmpeg logs it at its
    // normal level, so "-v error", as frame_digests has it, would silence it here.
    const QString report = tool_output(system_ffmpeg(), {u"-hide_banner"_s, u"-i"_s, path, u"-vf"_s, u"idet"_s, u"-f"_s,
                                                         u"null"_s, u"-"_s});
    // This is the line where idet weighs neighbouring frames together, not its single-frame count,
    // which the summary gives as well.
    static const QRegularExpression multi(
        uR"(Multi frame detection: TFF:\s*(\d+) BFF:\s*(\d+) Progressive:\s*(\d+) Undetermined:\s*(\d+))"_s);
    const QRegularExpressionMatch m = multi.match(report);
    // No summary gives no frames at all. Callers must compare the total with a known number, since
    // "0 of 0 interlaced" would pass their share test.
    if (!m.hasMatch())
        return {0, 0};
    // Either field order counts as interlaced. Undetermined frames go into the total alone, so TFF
    // 40, BFF 0, progressive 50 and undetermined 10 give 40 of 100.
    const int interlaced = m.captured(1).toInt() + m.captured(2).toInt();
    return {interlaced, interlaced + m.captured(3).toInt() + m.captured(4).toInt()};
}

// One MD5 for each decoded picture, in order, so equal lists mean equal pictures. `filter` stands
// after the input, where ffmpeg takes it as an output option; an empty list decodes the file as it
// is.
QStringList frame_digests(const QString &path, const QStringList &filter)
{
    QStringList digests;
    // Without "-an" the sound's packets would add lines of their own among the pictures'.
    for (const QString &line : tool_output(system_ffmpeg(), QStringList{u"-v"_s, u"error"_s, u"-i"_s, path} + filter
                                                                + QStringList{u"-an"_s, u"-f"_s, u"framemd5"_s, u"-"_s})
                                   .split(u'\n')) {
        // Lines starting with # are framemd5's header. In the others the digest is the last field;
        // the timestamps and sizes before it are dropped, so only the picture's content is
        // compared.
        if (!line.startsWith(u'#') && !line.trimmed().isEmpty())
            digests << line.section(u',', -1).trimmed();
    }
    return digests;
}

} // namespace

void TestEngineReal::interlaced_dv_that_does_not_say_so()
{
    const QString src = m_dir.filePath(u"pal dv.avi"_s);
    const QString dst = m_dir.filePath(u"pal dv.mp4"_s);
    // Four seconds of 50 fields, two to a frame, make 100 frames, and idet must find all of them
    // interlaced. Without this a source that shows no combs would let the check on the output pass
    // for nothing.
    QCOMPARE(interlaced_frames(src).first, 100);
    const Conversion conversion = convert(src, dst, {PresetKey::Hd, std::nullopt});
    QVERIFY2(conversion.ok(), conversion.errors.right(500).constData());
    const auto [interlaced, frames] = interlaced_frames(dst);
    // One frame out for each frame in: a frame made from each field would give 200, and a missing
    // idet summary 0.
    QCOMPARE(frames, 100);
    QVERIFY2(interlaced <= frames / 10, qPrintable(u"%1 of %2 frames interlaced"_s.arg(interlaced).arg(frames)));
}

void TestEngineReal::progressive_frames_pass_the_scan_filter()
{
    // Streams that do not say their field order get the filter; it leaves progressive
    // frames as they are.
    const QString src = m_dir.filePath(u"landscape.mp4"_s);
    const QStringList plain = frame_digests(src, {});
    // Guards the comparison below, as two empty lists would be equal too.
    QCOMPARE(plain.size(), 25);
    // "deint=interlaced" has bwdif work on frames marked interlaced alone, and "send_frame" keeps
    // one frame out for each one in. The filter is written out here, not taken from a built
    // command, so a change to the command's filter does not reach this test by itself.
    QCOMPARE(frame_digests(src, {u"-vf"_s, u"bwdif=mode=send_frame:parity=auto:deint=interlaced"_s}), plain);
}

void TestEngineReal::camcorder_stream_turning_interlaced()
{
    // A second of progressive MPEG-2, then two of interlaced, joined in one transport
    // stream: its first pictures say progressive.
    const QString progressive = m_dir.filePath(u"part1.ts"_s);
    const QString interlaced = m_dir.filePath(u"part2.ts"_s);
    // Soft pictures, in which idet sees no combs once they are encoded again.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=360x288:rate=25:duration=1"_s, u"-vf"_s,
                        u"scale=720:576,gblur=sigma=1.5"_s, u"-c:v"_s, u"mpeg2video"_s, u"-q:v"_s, u"4"_s, progressive}));
    // weave pairs the 50 pictures of 288 lines into 25 frames of 576, the size and rate of the
    // first part, as joining by stream copy needs. setfield and the interlaced flags make this
    // part state its scan, which the DV clip does not.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=720x288:rate=50:duration=2"_s, u"-vf"_s,
                        u"weave=first_field=top,setfield=tff"_s, u"-c:v"_s, u"mpeg2video"_s, u"-flags"_s,
                        u"+ilme+ildct"_s, u"-top"_s, u"1"_s, u"-q:v"_s, u"4"_s, interlaced}));
    QFile list(m_dir.filePath(u"parts.txt"_s));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Names without a folder are looked up beside the list itself. ffmpeg's concat reader refuses
    // absolute paths unless told otherwise.
    list.write("file part1.ts\nfile part2.ts\n");
    // Until it is closed, the text may still sit in QFile's buffer, and ffmpeg would read an empty
    // list.
    list.close();
    const QString src = m_dir.filePath(u"camcorder.ts"_s);
    QVERIFY(run_ffmpeg({u"-f"_s, u"concat"_s, u"-i"_s, list.fileName(), u"-c"_s, u"copy"_s, src}));
    // The premise of the test: the stream must be reported as progressive although two thirds of
    // it are not. ffprobe can print a transport stream's entry a second time under its program, so
    // only the first line is taken.
    QCOMPARE(tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                            u"stream=field_order"_s, u"-of"_s, u"default=nw=1:nk=1"_s, src})
                 .section(u'\n', 0, 0)
                 .trimmed(),
             u"progressive"_s);

    const QString dst = m_dir.filePath(u"camcorder.mp4"_s);
    const Conversion conversion = convert(src, dst, {PresetKey::Hd, std::nullopt});
    QVERIFY2(conversion.ok(), conversion.errors.right(500).constData());
    const auto [combed, frames] = interlaced_frames(dst);
    // 25 progressive frames and 50 interlaced ones. Trusting the stated field order would leave
    // about 50 combed, and the next check allows 75 / 10, that is 7.
    QCOMPARE(frames, 75);
    QVERIFY2(combed <= frames / 10, qPrintable(u"%1 of %2 frames interlaced"_s.arg(combed).arg(frames)));
}

void TestEngineReal::surround_sound_plays_everywhere_data()
{
    QTest::addColumn<QString>("layout"); // the source's
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("expected"); // the output's, as ffprobe names it
    QTest::addColumn<int>("kbps"); // AAC's rate: 64 kbit/s a channel pair, above the preset's 192
    // A film's AC-3 and DTS tracks are 5.1 with side speakers; lossless 6.1 and 7.1 keep
    // their layouts in Matroska as FLAC.
    QTest::newRow("5.1(side) AC-3") << u"5.1(side)"_s << u"ac3"_s << u"5.1"_s << 192;
    // Five channels take three pairs, so 3 x 64 = 192, the same as the six of 5.1.
    QTest::newRow("5.0(side) AC-3") << u"5.0(side)"_s << u"ac3"_s << u"5.0"_s << 192;
    // Seven channels come out as the eight of 7.1: four pairs, 4 x 64 = 256.
    QTest::newRow("6.1 FLAC") << u"6.1"_s << u"flac"_s << u"7.1"_s << 256;
    QTest::newRow("7.1 FLAC") << u"7.1"_s << u"flac"_s << u"7.1"_s << 256;
}

void TestEngineReal::surround_sound_plays_everywhere()
{
    QFETCH(QString, layout);
    QFETCH(QString, codec);
    const QString source = m_dir.filePath(u"surround %1.mkv"_s.arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x120:duration=3"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                        u"anoisesrc=duration=3:sample_rate=48000,aformat=channel_layouts="_s + layout, u"-c:v"_s,
                        u"mpeg4"_s, u"-c:a"_s, codec, source}));
    const QString output = m_dir.filePath(u"surround %1.mp4"_s.arg(QLatin1String(QTest::currentDataTag())));
    const Conversion conversion = convert(source, output, PresetChoice{PresetKey::Hd, std::nullopt});
    QVERIFY2(conversion.ok(), conversion.errors.right(500).constData());

    const QJsonObject audio = output_sound(output);
    QCOMPARE(audio.value("codec_type"_L1).toString(), u"audio"_s);
    QTEST(audio.value("channel_layout"_L1).toString(), "expected");
    // Noise asks for every bit it is given.
    QFETCH(int, kbps);
    const double measured = kbps_of(audio);
    // A tenth either way keeps the two expected rates apart: 192 accepts about 173 to 211, and 256
    // about 230 to 282.
    QVERIFY2(qAbs(measured - kbps) < kbps * 0.1, qPrintable(QString::number(measured)));
}

void TestEngineReal::sound_of_unstated_rate_keeps_its_rate_data()
{
    QTest::addColumn<QStringList>("codec"); // the source's sound, in a Matroska file that states no rate
    QTest::addColumn<int>("sourceKbps");
    QTest::addColumn<int>("kbps"); // the output's AAC: the source's rate, at least 64 kbit/s a channel pair
    // Below the floor, so one stereo pair is raised to 64. "-strict -2" is there because ffmpeg
    // marks its own Opus encoder as experimental.
    QTest::newRow("Opus at 32k") << QStringList{u"opus"_s, u"-strict"_s, u"-2"_s, u"-b:a"_s, u"32k"_s} << 32 << 64;
    // Above the floor and below the preset's 192, so the source's 128 is kept: spending more could
    // not bring back what the source has lost.
    QTest::newRow("AAC at 128k") << QStringList{u"aac"_s, u"-b:a"_s, u"128k"_s} << 128 << 128;
}

void TestEngineReal::sound_of_unstated_rate_keeps_its_rate()
{
    QFETCH(QStringList, codec);
    const QString source = m_dir.filePath(u"unstated %1.mkv"_s.arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY(run_ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x120:duration=3"_s, u"-f"_s, u"lavfi"_s,
                                   u"-i"_s, u"anoisesrc=duration=3:amplitude=0.3,aformat=channel_layouts=stereo"_s,
                                   u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s}
                       + codec + QStringList{source}));
    const std::optional<ProbeResult> probed = probe_and_wait(source);
    // The count is checked before streams[1] is read below.
    QVERIFY(probed && probed->streams.size() == 2);
    QFETCH(int, sourceKbps);
    // In bit/s, and it must be there although the file states none. Checking it before converting
    // tells a wrong measurement from a wrong use of it in the command.
    const std::optional<qint64> measured = probed->streams[1].bitRate;
    QVERIFY(measured);
    QVERIFY2(qAbs(*measured / 1000.0 - sourceKbps) < sourceKbps * 0.1, qPrintable(QString::number(*measured)));

    const QString output = m_dir.filePath(u"unstated %1.mp4"_s.arg(QLatin1String(QTest::currentDataTag())));
    const Conversion conversion = convert(source, output, PresetChoice{PresetKey::Hd, std::nullopt});
    QVERIFY2(conversion.ok(), conversion.errors.right(500).constData());
    const QJsonObject audio = output_sound(output);
    QCOMPARE(audio.value("codec_type"_L1).toString(), u"audio"_s);
    QFETCH(int, kbps);
    const double written = kbps_of(audio);
    QVERIFY2(qAbs(written - kbps) < kbps * 0.1, qPrintable(QString::number(written)));
}

void TestEngineReal::odd_stream_layouts_data()
{
    QTest::addColumn<QStringList>("make"); // the source's inputs and options, before its name
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("seconds"); // the output's length
    QTest::addColumn<QString>("videoCodec"); // of the output's picture, empty for none
    QTest::addColumn<bool>("attachedPicture"); // that picture is cover art
    QTest::addColumn<QString>("transfer"); // of the output's picture, empty for unsaid

    // "-f lavfi" applies to the next input alone, so the rows repeat this list before each one.
    const QStringList lavfi{u"-f"_s, u"lavfi"_s, u"-i"_s};
    // 0.04 seconds at 25 frames a second is a single picture, and mapping it first makes it stream
    // 0. One h264 picture and a length of 3 seconds show that the moving stream was chosen over
    // it.
    QTest::newRow("a still before the moving stream, in Matroska")
        << lavfi + QStringList{u"testsrc2=size=320x240:rate=25:duration=0.04"_s} + lavfi
               + QStringList{u"testsrc2=size=320x240:rate=25:duration=3"_s} + lavfi
               + QStringList{u"sine=duration=3"_s, u"-map"_s, u"0:v"_s, u"-map"_s, u"1:v"_s, u"-map"_s, u"2:a"_s,
                             u"-c:v:0"_s, u"mjpeg"_s, u"-c:v:1"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s}
        << u"still first.mkv"_s << 3.0 << u"h264"_s << false << QString();
    // The only picture is the cover. It must stay mjpeg and keep its mark as cover art, not become
    // a video track, and the length is the song's 2 seconds, not the picture's.
    QTest::newRow("a song with its cover, saved as .mp4")
        << lavfi + QStringList{u"sine=duration=2"_s} + lavfi
               + QStringList{u"testsrc2=size=320x320:rate=1:duration=1"_s, u"-map"_s, u"0"_s, u"-map"_s, u"1"_s,
                             u"-frames:v"_s, u"1"_s, u"-c:a"_s, u"aac"_s, u"-c:v"_s, u"mjpeg"_s,
                             u"-disposition:v"_s, u"attached_pic"_s}
        << u"song.mp4"_s << 2.0 << u"mjpeg"_s << true << QString();
    // smpte2084 is ffmpeg's name for PQ. Nothing but the transfer marks the source as HDR, and the
    // expected bt709 shows that this alone has it converted.
    QTest::newRow("PQ tagged only in its transfer")
        << lavfi + QStringList{u"testsrc2=size=320x240:rate=25:duration=1"_s, u"-c:v"_s, u"ffv1"_s,
                               u"-color_trc"_s, u"smpte2084"_s}
        << u"pq transfer only.mkv"_s << 1.0 << u"h264"_s << false << u"bt709"_s;
}

void TestEngineReal::odd_stream_layouts()
{
    QFETCH(QStringList, make);
    QFETCH(QString, source);
    const QString src = m_dir.filePath(source);
    QVERIFY(run_ffmpeg(make + QStringList{src}));
    // "song.mp4" becomes "song out.mp4"; the added word keeps an .mp4 source from being its own
    // output.
    const QString dst = m_dir.filePath(source.section(u'.', 0, 0) + u" out.mp4"_s);
    const Conversion conversion = convert(src, dst, {PresetKey::Short, std::nullopt});
    QVERIFY2(conversion.ok(), conversion.errors.right(500).constData());

    const QJsonObject report = probe_entries(
        dst, u"format=duration:stream=codec_type,codec_name,color_transfer:stream_disposition=attached_pic"_s);
    QFETCH(double, seconds);
    const double length = report.value("format"_L1).toObject().value("duration"_L1).toString().toDouble();
    QVERIFY2(qAbs(length - seconds) < 0.2, qPrintable(QString::number(length)));
    // Collects the codec of each video stream, so that the comparison after the loop fails both
    // when the picture is lost and when a second one, such as the still, is carried along.
    QStringList pictures;
    for (const QJsonValue &each : report.value("streams"_L1).toArray()) {
        const QJsonObject stream = each.toObject();
        if (stream.value("codec_type"_L1).toString() == "audio"_L1)
            QCOMPARE(stream.value("codec_name"_L1).toString(), u"aac"_s);
        if (stream.value("codec_type"_L1).toString() != "video"_L1)
            continue;
        pictures << stream.value("codec_name"_L1).toString();
        // QTEST needs the column's exact type, so ffprobe's 0 or 1 is turned into a bool first.
        QTEST(stream.value("disposition"_L1).toObject().value("attached_pic"_L1).toInt() == 1, "attachedPicture");
        // An output that states no transfer gives an empty string here, equal to the QString() of
        // the other rows.
        QTEST(stream.value("color_transfer"_L1).toString(), "transfer");
    }
    QFETCH(QString, videoCodec);
    QCOMPARE(pictures, QStringList{videoCodec});
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc has to be included
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestEngineReal)
#include "tst_engine_real.moc"

void TestEngineReal::matroska_head_tells_what_the_probe_tells()
{
    // Two sounds of different lengths, a subtitle, and an attached font written before the
    // tags, as a film's copy carries them.
    const QString subtitles = m_dir.filePath(u"lines.srt"_s);
    QVERIFY(write_bytes(subtitles, "1\n00:00:00,500 --> 00:00:01,500\nhello\n"));
    const QString font = m_dir.filePath(u"font.ttf"_s);
    // Filler does, as ffmpeg stores an attachment without reading it as a font. Its 300,000 bytes
    // put the tags far from the start of the file, so a reader that looks only at the first bytes
    // would miss them.
    QVERIFY(write_bytes(font, QByteArray(300000, 'f')));
    const QString path = m_dir.filePath(u"film copy.mkv"_s);
    // The order of the maps fixes the indexes used below: 0 the picture, 1 the sound of 3 seconds,
    // 2 the one of 2 seconds, 3 the subtitle. The attachment comes after them and needs its
    // mimetype stated for Matroska.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=25:duration=3"_s, u"-f"_s, u"lavfi"_s,
                        u"-i"_s, u"sine=duration=3"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=880:duration=2"_s,
                        u"-i"_s, subtitles, u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s, u"-map"_s, u"3"_s,
                        u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s, u"-attach"_s, font, u"-metadata:s:t"_s,
                        u"mimetype=font/ttf"_s, path}));

    const std::optional<MatroskaHead> head = read_matroska_head(path);
    QVERIFY(head);
    const std::optional<ProbeResult> read = matroska_facts(*head);
    const std::optional<ProbeResult> probed = probe_and_wait(path);
    QVERIFY(read && probed);
    QCOMPARE(*read->duration, *probed->duration);
    SourceFacts tracks = probed->streams;
    // ffprobe lists the font as a stream of its own, while the facts read from the head hold the
    // four tracks alone. It is taken out so that both lists can be compared index by index.
    tracks.removeIf([](const StreamFacts &stream) { return stream.type == StreamFacts::Type::Attachment; });
    // Both sizes are checked before the loop, which indexes the two lists with one counter.
    QCOMPARE(read->streams.size(), 4);
    QCOMPARE(read->streams.size(), tracks.size());
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        QCOMPARE(read->streams[i].type, tracks[i].type);
        QVERIFY(read->streams[i].duration);
        // A duration the probe lacks becomes -1, which no real length equals, so the row fails
        // here instead of reading an empty optional.
        QCOMPARE(*read->streams[i].duration, tracks[i].duration.value_or(-1));
    }
    // The sounds last 2 and 3 seconds. This fails if both were given the file's length, a mistake
    // that the comparison above would miss if the probe made it too.
    QVERIFY(*read->streams[2].duration < *read->streams[1].duration - 0.5);
}
