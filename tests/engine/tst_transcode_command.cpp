/*
 * Checks the ffmpeg argument list that build_transcode_command makes from a preset, an encoder and
 * the probed facts of a source. Some tables spell out the expected options; others build the list
 * without facts first, patch in the change a row expects, and compare that with the list built
 * from the facts. The builders for streams and choices describe a plain source, so a row states
 * only what differs from it. The functions for sound layouts and creation dates are also called
 * directly. The order of options is compared too, since ffmpeg applies an option to the file that
 * follows it.
 */
#include "media/audio_layouts.h"
#include "engine_types.h"
#include "media/recording_date.h"
#include "command/transcode_command.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString S = u"/in/my clip.mov"_s;
const H264Encoder OpenH264{u"libopenh264"_s, false};

// Takes the expected text from build_vf itself. The tables thus check when a scaling filter is
// used and with which limit, not the wording of the filter.
QString filter(int width, bool longEdge = false)
{
    return build_vf(width, longEdge);
}

// Returns the arguments, or nullopt when the command cannot be built; the message goes to error if
// the caller gave one. The engine is said to offer tone mapping, so tests of its absence call
// build_transcode_command directly. Without facts, the source counts as one the probe told nothing
// of.
std::optional<QStringList> args_for(const H264Encoder &encoder, const PresetChoice &choice,
                                    const SourceFacts &facts = {}, QString *error = nullptr)
{
    const Result<TranscodeCommand> command =
        build_transcode_command(EngineCapabilities{encoder, true}, output_settings(choice), facts, S);
    if (!command && error)
        *error = command.error();
    return command ? std::optional<QStringList>(command->args) : std::nullopt;
}

StreamFacts stream(int index, StreamFacts::Type type)
{
    StreamFacts facts;
    facts.index = index;
    facts.type = type;
    facts.isDefault = true;
    return facts;
}

// Describes a picture that asks for no filter of its own. The field order has to be given, as an
// unknown one adds a deinterlacer, and the BT.709 transfer keeps tone mapping away. Size, frame
// rate and bit rate stay unset for the tests that need them to add.
StreamFacts video(int index, qint64 frames = 60, double duration = 2.0)
{
    StreamFacts facts = stream(index, StreamFacts::Type::Video);
    facts.frames = frames;
    facts.duration = duration;
    facts.codec = u"h264"_s;
    facts.fieldOrder = u"progressive"_s;
    facts.colorTransfer = u"bt709"_s;
    return facts;
}

StreamFacts audio(int index, int channels)
{
    StreamFacts facts = stream(index, StreamFacts::Type::Audio);
    facts.codec = u"aac"_s;
    facts.channels = channels;
    return facts;
}

// A width or frame rate of 0 means no limit: the command then has no scaling or no -r.
PresetChoice custom(const QString &fmt, int width, int fps, bool keepCodec)
{
    CustomOptions options;
    options.container = container_named(fmt);
    options.width = width;
    options.fps = fps;
    options.keep_codec = keepCodec;
    return {PresetKey::Custom, options};
}

QStringList tail(const QString &muxer)
{
    return {u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s,
            u"-movflags"_s, u"+faststart"_s, u"-f"_s, muxer};
}

} // namespace

class TestTranscodeCommand : public QObject
{
    Q_OBJECT

private slots:
    void full_lists_data();
    void full_lists();
    void encoder_options_data();
    void encoder_options();
    void missing_encoder_fails_even_for_stream_copy();
    void each_fact_adds_only_its_own_part_data();
    void each_fact_adds_only_its_own_part();
    void shape_data();
    void shape();
    void frames_are_dropped_before_the_picture_is_worked_on_data();
    void frames_are_dropped_before_the_picture_is_worked_on();
    void rates_follow_the_source_data();
    void rates_follow_the_source();
    void dates_and_device_tags_are_kept_data();
    void dates_and_device_tags_are_kept();
    void surround_layouts_are_numbered_data();
    void surround_layouts_are_numbered();
    void dates_the_container_cannot_hold_are_left_out_data();
    void dates_the_container_cannot_hold_are_left_out();
    void a_film_keeps_its_languages_and_subtitles_data();
    void a_film_keeps_its_languages_and_subtitles();
    void a_copy_encodes_only_the_sound_the_container_cannot_hold();
};

void TestTranscodeCommand::full_lists_data()
{
    QTest::addColumn<H264Encoder>("encoder");
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<QStringList>("args");

    const QStringList high{u"-c:v"_s, u"libopenh264"_s, u"-b:v"_s, u"5000k"_s, u"-maxrate"_s, u"5000k"_s, u"-bufsize"_s, u"10000k"_s};
    const QStringList low{u"-c:v"_s, u"libopenh264"_s, u"-b:v"_s, u"2500k"_s, u"-maxrate"_s, u"2500k"_s, u"-bufsize"_s, u"5000k"_s};
    // Three items: -y, -i and the path. The copy row relies on this when it uses mid(1) to put
    // -fflags between -y and -i, where it applies to the input.
    const QStringList head{u"-y"_s, u"-i"_s, S};

    QTest::newRow("short") << OpenH264 << PresetChoice{PresetKey::Short, std::nullopt}
                           << head + QStringList{u"-vf"_s, filter(1920), u"-r"_s, u"30"_s} + high + tail(u"mp4"_s);
    QTest::newRow("hd") << OpenH264 << PresetChoice{PresetKey::Hd, std::nullopt}
                        << head + QStringList{u"-vf"_s, filter(1280), u"-r"_s, u"25"_s} + low + tail(u"mp4"_s);
    // The width of 1280 and the 30 frames a second have no effect in a copy, since filters and
    // rate changes need an encode.
    QTest::newRow("stream copy into mkv")
        << OpenH264 << custom(u"mkv"_s, 1280, 30, true)
        << QStringList{u"-y"_s, u"-fflags"_s, u"+genpts"_s} + head.mid(1)
               + QStringList{u"-c"_s, u"copy"_s, u"-movflags"_s, u"+faststart"_s, u"-f"_s, u"matroska"_s};
    // The strictness goes to the encoder alone: the muxer would take it as leave to
    // write a Dolby Vision record.
    QTest::newRow("mov, h264 with the strict flag")
        << H264Encoder{u"h264"_s, true} << custom(u"mov"_s, 0, 0, false)
        << head + QStringList{u"-c:v"_s, u"h264"_s, u"-crf"_s, u"23"_s, u"-strict:v"_s, u"-2"_s} + tail(u"mov"_s);
    QTest::newRow("empty custom record") << OpenH264 << PresetChoice{PresetKey::Custom, std::nullopt}
                                         << head + high + tail(u"mp4"_s);
    QTest::newRow("default custom options") << OpenH264 << custom(u"mp4"_s, 0, 0, false) << head + high + tail(u"mp4"_s);
    QTest::newRow("avi, 1920, 24") << OpenH264 << custom(u"avi"_s, 1920, 24, false)
                                   << head + QStringList{u"-vf"_s, filter(1920, true), u"-r"_s, u"24"_s} + high + tail(u"avi"_s);
    // The class follows the width, not the frame rate: 1280 stays low even at 60 a second, while
    // 1920 and the unlimited 0 are high. Custom widths limit the long edge, hence true; the
    // presets pass false.
    QTest::newRow("1280 and 60 are the low class")
        << OpenH264 << custom(u"mp4"_s, 1280, 60, false)
        << head + QStringList{u"-vf"_s, filter(1280, true), u"-r"_s, u"60"_s} + low + tail(u"mp4"_s);
    QTest::newRow("854 and 25") << OpenH264 << custom(u"mkv"_s, 854, 25, false)
                                << head + QStringList{u"-vf"_s, filter(854, true), u"-r"_s, u"25"_s} + low + tail(u"matroska"_s);
}

void TestTranscodeCommand::full_lists()
{
    QFETCH(H264Encoder, encoder);
    QFETCH(PresetChoice, choice);
    // A plain progressive SDR file with one video stream, and a file the probe told
    // nothing of, get the same list.
    const std::optional<QStringList> plain = args_for(encoder, choice, {video(0), audio(1, 2)});
    QVERIFY(plain);
    QTEST(*plain, "args");
    QCOMPARE(args_for(encoder, choice), plain);
}

void TestTranscodeCommand::encoder_options_data()
{
    QTest::addColumn<H264Encoder>("encoder");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("options"); // between the frame rate and "-pix_fmt"

    const H264Encoder mf{u"h264_mf"_s, false};
    const H264Encoder generic{u"h264"_s, false};
    // h264_mf gets the bit rate alone, without -maxrate and -bufsize; h264 gets a quality, 23 for
    // the high class and 26 for the low one.
    QTest::newRow("h264_mf high") << mf << 1920 << QStringList{u"-c:v"_s, u"h264_mf"_s, u"-b:v"_s, u"5000k"_s};
    QTest::newRow("h264_mf low") << mf << 854 << QStringList{u"-c:v"_s, u"h264_mf"_s, u"-b:v"_s, u"2500k"_s};
    QTest::newRow("h264 high") << generic << 0 << QStringList{u"-c:v"_s, u"h264"_s, u"-crf"_s, u"23"_s};
    QTest::newRow("h264 low") << generic << 1280 << QStringList{u"-c:v"_s, u"h264"_s, u"-crf"_s, u"26"_s};
    QTest::newRow("strict after libopenh264")
        << H264Encoder{u"libopenh264"_s, true} << 854
        << QStringList{u"-c:v"_s, u"libopenh264"_s, u"-b:v"_s, u"2500k"_s, u"-maxrate"_s, u"2500k"_s,
                       u"-bufsize"_s, u"5000k"_s, u"-strict:v"_s, u"-2"_s};
    QTest::newRow("strict after h264_mf") << H264Encoder{u"h264_mf"_s, true} << 1920
                                          << QStringList{u"-c:v"_s, u"h264_mf"_s, u"-b:v"_s, u"5000k"_s, u"-strict:v"_s, u"-2"_s};
    // The name itself is replaced as well: the command says h264, not h264_nvenc.
    QTest::newRow("another name is treated as h264") << H264Encoder{u"h264_nvenc"_s, false} << 1920
                                                     << QStringList{u"-c:v"_s, u"h264"_s, u"-crf"_s, u"23"_s};
}

// Cuts out the options from -c:v up to but not including -pix_fmt. The rate of 0 leaves out -r;
// the width still matters, because it selects the class.
void TestTranscodeCommand::encoder_options()
{
    QFETCH(H264Encoder, encoder);
    QFETCH(int, width);
    QFETCH(QStringList, options);
    const std::optional<QStringList> args = args_for(encoder, custom(u"mp4"_s, width, 0, false));
    QVERIFY(args);
    const int start = args->indexOf(u"-c:v"_s);
    const int end = args->indexOf(u"-pix_fmt"_s);
    QCOMPARE(args->mid(start, end - start), options);
}

// A copy of the picture needs no encoder, but a default H264Encoder stands for no engine found, so
// the build has to fail for a copy as for an encode. The message is compared word for word, and
// error is cleared in between so that the second check cannot pass on the first one's text.
void TestTranscodeCommand::missing_encoder_fails_even_for_stream_copy()
{
    QString error;
    QVERIFY(!args_for(H264Encoder(), custom(u"mkv"_s, 0, 0, true), {}, &error));
    QCOMPARE(error, u"未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）"_s);
    error.clear();
    QVERIFY(!args_for(H264Encoder(), PresetChoice{PresetKey::Short, std::nullopt}, {}, &error));
    QCOMPARE(error, u"未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）"_s);
}

// Each row lists the effects of its source separately: maps, filters on either side of the
// scaling, colour tags and the warning flag. The rows use the Short preset, since the test
// replaces the value after -vf and so needs a list that has one.
void TestTranscodeCommand::each_fact_adds_only_its_own_part_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<SourceFacts>("facts");
    QTest::addColumn<bool>("toneMapping"); // what the engine offers
    QTest::addColumn<QStringList>("mapping"); // after the source
    QTest::addColumn<QStringList>("copyMapping"); // where a stream copy keeps more; else empty
    QTest::addColumn<QString>("before"); // filters before the scaling
    QTest::addColumn<QString>("after"); // filters after it
    QTest::addColumn<bool>("tagged"); // BT.709 tags after the pixel format
    QTest::addColumn<bool>("unavailable");

    const PresetChoice shortPreset{PresetKey::Short, std::nullopt};
    StreamFacts pq = video(0);
    pq.colorTransfer = u"smpte2084"_s;
    pq.colorPrimaries = u"bt2020"_s;
    pq.colorMatrix = u"bt2020nc"_s;
    StreamFacts hlg = pq;
    hlg.colorTransfer = u"arib-std-b67"_s;
    // Says PQ in the transfer but leaves primaries and matrix unset. The expected filter then has
    // to name the input's BT.2020 colours itself with pin and min, as zscale could not read them
    // from the frames.
    StreamFacts pqTransferOnly = video(0);
    pqTransferOnly.colorTransfer = u"smpte2084"_s;
    // Shared by both tone-mapping strings. The tonemap filter works on linear light in floating
    // point, so the linear zscale and gbrpf32le come before it; afterwards the picture goes to
    // BT.709 in limited range and to yuv420p.
    const QString toneMapTail = u",format=gbrpf32le,zscale=p=bt709,"
                                u"tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p"_s;
    const QString toneMap = u"zscale=t=linear:npl=100"_s + toneMapTail;
    StreamFacts interlaced = video(0);
    interlaced.fieldOrder = u"tt"_s;
    StreamFacts still = video(1, 1, 0.5);
    // With deint=interlaced only frames marked as interlaced are changed, which is why the same
    // filter suits a file whose field order is unknown. send_frame gives one frame for each frame,
    // so the frame rate stays.
    const QString deinterlace = u"bwdif=mode=send_frame:parity=auto:deint=interlaced"_s;

    QTest::newRow("PQ is tone-mapped after the scaling")
        << shortPreset << SourceFacts{pq, audio(1, 2)} << true << QStringList() << QStringList() << QString() << toneMap << true << false;
    QTest::newRow("HLG too") << shortPreset << SourceFacts{hlg} << true << QStringList() << QStringList() << QString() << toneMap << true
                             << false;
    QTest::newRow("PQ tagged only in its transfer has BT.2020 colours")
        << shortPreset << SourceFacts{pqTransferOnly} << true << QStringList() << QStringList() << QString()
        << u"zscale=t=linear:npl=100:pin=bt2020:p=bt2020:min=bt2020nc"_s + toneMapTail << true << false;
    // Without the filters nothing is mapped and no BT.709 tags are written, as they would misstate
    // the picture; toneMappingUnavailable reports it instead.
    QTest::newRow("HDR without the filters converts as it stands")
        << shortPreset << SourceFacts{pq} << false << QStringList() << QStringList() << QString() << QString() << false << true;
    StreamFacts unsaid = video(0);
    unsaid.fieldOrder = u"unknown"_s;
    QTest::newRow("a field order unknown is deinterlaced too")
        << shortPreset << SourceFacts{unsaid, audio(1, 2)} << true << QStringList() << QStringList() << deinterlace << QString()
        << false << false;
    QTest::newRow("interlaced is deinterlaced first")
        << shortPreset << SourceFacts{interlaced, audio(1, 2)} << true << QStringList() << QStringList() << deinterlace << QString()
        << false << false;
    // A copy leaves a still out too, which it would stretch over the whole length.
    QTest::newRow("the video with the most frames, and the audio")
        << shortPreset << SourceFacts{still, audio(2, 2), video(3)} << true
        << QStringList{u"-map"_s, u"0:3"_s, u"-map"_s, u"0:2"_s} << QStringList() << QString() << QString()
        << false << false;
    // A copy keeps other moving pictures, as they cost nothing.
    QTest::newRow("equal frames: the longer one")
        << shortPreset << SourceFacts{video(0, 60, 1.0), video(1, 60, 2.0)} << true
        << QStringList{u"-map"_s, u"0:1"_s} << QStringList{u"-map"_s, u"0:1"_s, u"-map"_s, u"0:0"_s} << QString()
        << QString() << false << false;
}

// Starts from the command for no facts and patches in what the row expects, then does the same for
// a copy into Matroska. For the copy only the maps may change: no filter and no tag, even for HDR
// or interlaced sources.
void TestTranscodeCommand::each_fact_adds_only_its_own_part()
{
    QFETCH(PresetChoice, choice);
    QFETCH(SourceFacts, facts);
    QFETCH(bool, toneMapping);
    QFETCH(QStringList, mapping);
    QFETCH(QStringList, copyMapping);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, tagged);

    const EngineCapabilities engine{OpenH264, toneMapping};
    const OutputSettings settings = output_settings(choice);
    const Result<TranscodeCommand> command = build_transcode_command(engine, settings, facts, S);
    QVERIFY(command);
    QTEST(command->toneMappingUnavailable, "unavailable");

    QStringList expected = build_transcode_command(engine, settings, {}, S)->args;
    expected = QStringList{expected.mid(0, 3)} + mapping + expected.mid(3);
    QStringList filters{build_vf(settings.width, settings.longEdge)};
    if (!before.isEmpty())
        filters.prepend(before);
    if (!after.isEmpty())
        filters.append(after);
    expected[expected.indexOf(u"-vf"_s) + 1] = filters.join(u',');
    // Goes in two places after -pix_fmt, past its value. The three options and their values are
    // inserted as one string, which is enough because both lists are joined with spaces before
    // they are compared.
    if (tagged)
        expected.insert(expected.indexOf(u"-pix_fmt"_s) + 2, u"-color_primaries bt709 -color_trc bt709 -colorspace bt709"_s);
    QCOMPARE(command->args.join(u' '), expected.join(u' '));

    // A stream copy keeps the same streams, as they are.
    const OutputSettings copy = output_settings(custom(u"mkv"_s, 0, 0, true));
    const QStringList copied = build_transcode_command(engine, copy, {}, S)->args;
    // Looked up rather than fixed at 3, since a copy into Matroska has -fflags +genpts before -i.
    // That puts -i at 3, the path at 4 and the maps at 5.
    const qsizetype afterInput = copied.indexOf(u"-i"_s) + 2;
    QCOMPARE(build_transcode_command(engine, copy, facts, S)->args,
             copied.mid(0, afterInput) + (copyMapping.isEmpty() ? mapping : copyMapping) + copied.mid(afterInput));
}

// An encode to yuv420p needs even sides, and the output is meant to have square pixels. The rows
// show which of squaring, cropping, padding and limiting a size needs; where two apply, squaring
// comes before the limit, so the limit sees the true width.
void TestTranscodeCommand::shape_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("sampleAspect");
    QTest::addColumn<QString>("vf"); // empty: no filter

    const PresetChoice shortPreset{PresetKey::Short, std::nullopt};
    const PresetChoice keep = custom(u"mp4"_s, 0, 0, false);
    // Widens by the sample aspect and rounds down to even. 720 at 64:45 becomes 1024, 1440 at 4:3
    // becomes 1920, and 720 at 32:27 gives 853.3 and so 852.
    const QString square = u"scale='trunc(iw*sar/2)*2':'trunc(ih/2)*2',setsar=1"_s;
    // Cuts from the right and the bottom, as the offset is 0:0: 161x121 becomes 160x120 and
    // 2627x1626 becomes 2626x1626.
    const QString crop = u"crop='trunc(iw/2)*2':'trunc(ih/2)*2':0:0"_s;
    // Needed because cropping a side of 1 would leave trunc(1/2)*2 = 0. Padding makes it
    // ceil(1/2)*2 = 2.
    const QString pad = u"pad='ceil(iw/2)*2':'ceil(ih/2)*2'"_s;
    QTest::newRow("square and even: as today") << shortPreset << 1920 << 1080 << 1.0 << filter(1920);
    // An aspect of 0 stands for unknown and is treated like square pixels.
    QTest::newRow("unknown aspect: as today") << keep << 1920 << 1080 << 0.0 << QString();
    QTest::newRow("DVD 16:9, then the width limit")
        << shortPreset << 720 << 576 << 64.0 / 45 << square + u',' + filter(1920);
    QTest::newRow("HDV 4:3, kept size") << keep << 1440 << 1080 << 4.0 / 3 << square;
    QTest::newRow("NTSC wide, then the long edge")
        << custom(u"mp4"_s, 854, 0, false) << 720 << 480 << 32.0 / 27 << square + u',' + filter(854, true);
    QTest::newRow("odd, kept size: an edge line goes") << keep << 161 << 121 << 1.0 << crop;
    QTest::newRow("odd width only") << keep << 2627 << 1626 << 1.0 << crop;
    QTest::newRow("3x3") << keep << 3 << 3 << 1.0 << crop;
    QTest::newRow("1x1: a line is added") << keep << 1 << 1 << 1.0 << pad;
    // No crop here, although the same 161x121 needs one at kept size: the scaling is relied on to
    // give even sides.
    QTest::newRow("odd under a limit: the scaling evens it") << shortPreset << 161 << 121 << 1.0 << filter(1920);
}

void TestTranscodeCommand::shape()
{
    QFETCH(PresetChoice, choice);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, sampleAspect);
    StreamFacts source = video(0);
    source.width = width;
    source.height = height;
    source.sampleAspect = sampleAspect;
    const QStringList args = *args_for(OpenH264, choice, {source, audio(1, 2)});
    const qsizetype vf = args.indexOf(u"-vf"_s);
    QTEST(vf < 0 ? QString() : args.at(vf + 1), "vf");
}

// Fewer frames mean less work for the scaling, so a rate reduction goes first in the filter chain
// as fps=30 and the command has no -r. A rise, an equal rate or an unknown one leaves the chain
// alone and uses -r at the end.
void TestTranscodeCommand::frames_are_dropped_before_the_picture_is_worked_on_data()
{
    QTest::addColumn<double>("sourceFps");
    QTest::addColumn<double>("length"); // 0: unknown
    QTest::addColumn<QString>("vf");
    QTest::addColumn<QString>("rate"); // the output's -r; empty: none

    const QString limit = filter(1920);
    const QString hold = u"tpad=stop_mode=clone:stop_duration=%1"_s;
    QTest::newRow("60 to 30: the rate change first") << 60.0 << 0.0 << u"fps=30,"_s + limit << QString();
    // The hold appears only with a known length, here 4 s. It lasts one frame of the source, 1/60
    // s written as 0.016667, and so comes before fps=30.
    QTest::newRow("and after the last frame's hold, at the source's rate")
        << 60.0 << 4.0 << hold.arg(1.0 / 60, 0, 'f', 6) + u",fps=30,"_s + limit << QString();
    QTest::newRow("24 to 30: raised at the end") << 24.0 << 0.0 << limit << u"30"_s;
    QTest::newRow("30 as it is: left to the end") << 30.0 << 0.0 << limit << u"30"_s;
    QTest::newRow("an unknown rate: at the end") << 0.0 << 0.0 << limit << u"30"_s;
}

void TestTranscodeCommand::frames_are_dropped_before_the_picture_is_worked_on()
{
    QFETCH(double, sourceFps);
    QFETCH(double, length);
    StreamFacts source = video(0);
    source.frameRate = sourceFps;
    const Result<TranscodeCommand> command =
        build_transcode_command(EngineCapabilities{OpenH264, true}, output_settings({PresetKey::Short, std::nullopt}),
                                {source, audio(1, 2)}, S, {}, length > 0 ? std::optional<double>(length) : std::nullopt);
    QVERIFY(command);
    const QStringList &args = command->args;
    QTEST(args.value(args.indexOf(u"-vf"_s) + 1), "vf");
    const qsizetype rate = args.indexOf(u"-r"_s);
    QTEST(rate < 0 ? QString() : args.at(rate + 1), "rate");
}

namespace {

// The default of 25 frames a second is not above the target of the presets used, 25 for Hd and 30
// for Short. A higher one would add fps to the filters, and the list would differ in more than the
// rates.
StreamFacts rated_video(const QString &codec, qint64 rate, int width = 1920, int height = 1080, double fps = 25)
{
    StreamFacts facts = video(0);
    facts.codec = codec;
    facts.bitRate = rate;
    facts.width = width;
    facts.height = height;
    facts.frameRate = fps;
    return facts;
}

StreamFacts rated_audio(qint64 rate, int channels)
{
    StreamFacts facts = audio(1, channels);
    facts.bitRate = rate;
    return facts;
}

} // namespace

// The presets' picture rates are upper limits: a source that spends less gets its own rate. Hd
// allows 2500k and Short 5000k; sound starts from 192k.
void TestTranscodeCommand::rates_follow_the_source_data()
{
    QTest::addColumn<H264Encoder>("encoder");
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<SourceFacts>("facts");
    QTest::addColumn<QString>("videoRates"); // what follows the encoder's name; empty: as without facts
    QTest::addColumn<QString>("audioRate");

    const H264Encoder mf{u"h264_mf"_s, false};
    const H264Encoder x264{u"libx264"_s, false};
    const PresetChoice shortPreset{PresetKey::Short, std::nullopt};
    const PresetChoice hd{PresetKey::Hd, std::nullopt};
    const StreamFacts stereo128 = rated_audio(128000, 2);

    QTest::newRow("a small phone clip: OpenH264 spends what it spends")
        << OpenH264 << hd << SourceFacts{rated_video(u"h264"_s, 750000), stereo128}
        << u"-b:v 750k -maxrate 750k -bufsize 1500k"_s << u"128k"_s;
    // H.264 needs more bits than HEVC for a like picture, so the source's rate is scaled up: 2000k
    // times 1.5 is 3000k, still below Short's 5000k.
    QTest::newRow("HEVC counts half as much again")
        << OpenH264 << shortPreset << SourceFacts{rated_video(u"hevc"_s, 2000000), stereo128}
        << u"-b:v 3000k -maxrate 3000k -bufsize 6000k"_s << u"128k"_s;
    QTest::newRow("VP9 too, with Media Foundation")
        << mf << hd << SourceFacts{rated_video(u"vp9"_s, 300000), stereo128} << u"-b:v 450k"_s << u"128k"_s;
    QTest::newRow("AV1 too") << OpenH264 << hd << SourceFacts{rated_video(u"av1"_s, 1000000), stereo128}
                             << u"-b:v 1500k -maxrate 1500k -bufsize 3000k"_s << u"128k"_s;
    QTest::newRow("a rich source keeps the preset's rates")
        << OpenH264 << hd << SourceFacts{rated_video(u"h264"_s, 8000000), rated_audio(320000, 2)} << QString()
        << QString();
    QTest::newRow("MPEG-2 counts as it is")
        << OpenH264 << shortPreset << SourceFacts{rated_video(u"mpeg2video"_s, 4000000), stereo128}
        << u"-b:v 4000k -maxrate 4000k -bufsize 8000k"_s << u"128k"_s;
    // With -crf the source's rate becomes a cap, not a target, and here the buffer equals the cap
    // of 300k instead of twice it.
    QTest::newRow("the quality encoder is capped where it would spend more")
        << x264 << shortPreset << SourceFacts{rated_video(u"h264"_s, 300000), stereo128}
        << u"-crf 23 -maxrate 300k -bufsize 300k"_s << u"128k"_s;
    QTest::newRow("and left alone where it would not")
        << x264 << hd << SourceFacts{rated_video(u"h264"_s, 50000000), rated_audio(1536000, 2)} << QString()
        << QString();
    QTest::newRow("unknown rates change nothing")
        << OpenH264 << hd << SourceFacts{video(0), audio(1, 2)} << QString() << QString();
    // The floor is 64k for each pair of channels, rounded up: one channel counts as a pair, so 32k
    // is raised to 64k.
    QTest::newRow("mono at 32k gets the floor of one pair")
        << OpenH264 << hd << SourceFacts{rated_video(u"h264"_s, 8000000), rated_audio(32000, 1)} << QString()
        << u"64k"_s;
    QTest::newRow("5.1 at 128k gets three pairs' floor")
        << OpenH264 << hd << SourceFacts{rated_video(u"h264"_s, 8000000), rated_audio(128000, 6)} << QString()
        << u"192k"_s;
    // Eight channels make four pairs, 4 times 64k = 256k. The floor beats the preset's 192k, but
    // the source's 448k does not raise it further.
    QTest::newRow("7.1 at 448k gets four pairs' floor, above the preset")
        << OpenH264 << hd << SourceFacts{rated_video(u"h264"_s, 8000000), rated_audio(448000, 8)} << QString()
        << u"256k"_s;
    QTest::newRow("a stream copy is a copy")
        << OpenH264 << custom(u"mkv"_s, 0, 0, true) << SourceFacts{rated_video(u"h264"_s, 300000), stereo128}
        << QString() << QString();
}

void TestTranscodeCommand::rates_follow_the_source()
{
    QFETCH(H264Encoder, encoder);
    QFETCH(PresetChoice, choice);
    QFETCH(SourceFacts, facts);
    QFETCH(QString, videoRates);
    QFETCH(QString, audioRate);

    const EngineCapabilities engine{encoder, true};
    const OutputSettings settings = output_settings(choice);
    QStringList expected = build_transcode_command(engine, settings, {}, S)->args;
    // In the copy row there is no -c:v and indexOf gives -1; the value goes unused there because
    // videoRates is empty.
    const qsizetype encoderAt = expected.indexOf(u"-c:v"_s) + 1;
    if (!videoRates.isEmpty()) {
        const qsizetype end = expected.indexOf(u"-pix_fmt"_s);
        expected = expected.mid(0, encoderAt + 1) + videoRates.split(u' ') + expected.mid(end);
    }
    if (!audioRate.isEmpty())
        expected[expected.indexOf(u"-b:a"_s) + 1] = audioRate;
    QCOMPARE(build_transcode_command(engine, settings, facts, S)->args.join(u' '), expected.join(u' '));
}

void TestTranscodeCommand::dates_and_device_tags_are_kept_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<FormatFacts>("format");
    QTest::addColumn<QStringList>("added"); // before -movflags
    QTest::addColumn<QString>("movflags");

    const QString date = u"2019-07-24T08:25:57.000000Z"_s;
    const QDateTime fileTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    // The source's tags are copied whole, but the brand tags describe the old container. An empty
    // value makes ffmpeg drop a tag.
    const QStringList mapped{u"-map_metadata"_s, u"0"_s, u"-metadata"_s, u"major_brand="_s,
                             u"-metadata"_s, u"minor_version="_s, u"-metadata"_s, u"compatible_brands="_s};
    const QStringList dated{u"-metadata"_s, u"creation_time=2001-02-03T04:05:06.000Z"_s};
    const PresetChoice shortPreset{PresetKey::Short, std::nullopt};
    QTest::newRow("nothing to keep") << shortPreset << FormatFacts{} << QStringList() << u"+faststart"_s;
    QTest::newRow("a date inside") << shortPreset << FormatFacts{date, false, fileTime} << mapped << u"+faststart"_s;
    QTest::newRow("a phone's tags, mp4") << shortPreset << FormatFacts{date, true, fileTime} << mapped
                                         << u"+faststart+use_metadata_tags"_s;
    QTest::newRow("a phone's tags, mov") << custom(u"mov"_s, 0, 0, false) << FormatFacts{date, true, {}} << mapped
                                         << u"+faststart+use_metadata_tags"_s;
    // use_metadata_tags is a flag of the MOV and MP4 muxer, so Matroska goes without it while the
    // tags are still mapped.
    QTest::newRow("a phone's tags, mkv") << custom(u"mkv"_s, 0, 0, false) << FormatFacts{date, true, {}} << mapped
                                         << u"+faststart"_s;
    // With neither a date nor device tags inside, nothing is mapped; the file's own time is
    // written as creation_time.
    QTest::newRow("no date inside") << shortPreset << FormatFacts{{}, false, fileTime} << dated << u"+faststart"_s;
    QTest::newRow("tags without a date") << shortPreset << FormatFacts{{}, true, fileTime} << mapped + dated
                                         << u"+faststart+use_metadata_tags"_s;
    QTest::newRow("stream copy") << custom(u"mp4"_s, 0, 0, true) << FormatFacts{date, true, fileTime} << mapped
                                 << u"+faststart+use_metadata_tags"_s;
}

void TestTranscodeCommand::dates_and_device_tags_are_kept()
{
    QFETCH(PresetChoice, choice);
    QFETCH(FormatFacts, format);
    QFETCH(QStringList, added);
    QFETCH(QString, movflags);
    const EngineCapabilities engine{OpenH264, true};
    const SourceFacts facts{video(0), audio(1, 2)};
    QStringList expected = build_transcode_command(engine, output_settings(choice), facts, S)->args;
    const qsizetype flags = expected.indexOf(u"-movflags"_s);
    // Set before the inserts below, which shift -movflags and its value to the right.
    expected[flags + 1] = movflags;
    for (qsizetype i = 0; i < added.size(); ++i)
        expected.insert(flags + i, added[i]);
    QCOMPARE(build_transcode_command(engine, output_settings(choice), facts, S, format)->args, expected);
}

// AAC has a channel configuration number for a few layouts only. A common layout that has one, an
// unknown one and 22.2 give an empty result, meaning no conversion; the others are sent to a
// numbered layout.
void TestTranscodeCommand::surround_layouts_are_numbered_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected"); // empty: encoded as it is
    for (const QString &numbered : {u"mono"_s, u"stereo"_s, u"5.0"_s, u"5.1"_s, u"7.1"_s})
        QTest::newRow(qPrintable(numbered)) << numbered << QString();
    QTest::newRow("unknown") << QString() << QString();
    QTest::newRow("22.2") << u"22.2"_s << QString();
    // The replacement has at least as many channels as the source: 6.0 goes to the six of 5.1, and
    // the seven of 6.1 or 7.0 to the eight of 7.1.
    QTest::newRow("5.0(side)") << u"5.0(side)"_s << u"5.0"_s;
    QTest::newRow("5.1(side)") << u"5.1(side)"_s << u"5.1"_s;
    QTest::newRow("6.0") << u"6.0"_s << u"5.1"_s;
    QTest::newRow("hexagonal") << u"hexagonal"_s << u"5.1"_s;
    QTest::newRow("6.1") << u"6.1"_s << u"7.1"_s;
    QTest::newRow("7.0") << u"7.0"_s << u"7.1"_s;
    QTest::newRow("7.1(wide)") << u"7.1(wide)"_s << u"7.1"_s;
    QTest::newRow("octagonal") << u"octagonal"_s << u"7.1"_s;
}

void TestTranscodeCommand::surround_layouts_are_numbered()
{
    QFETCH(QString, layout);
    QTEST(aac_channel_layout(layout), "expected");
}

void TestTranscodeCommand::dates_the_container_cannot_hold_are_left_out_data()
{
    QTest::addColumn<QString>("inside"); // the source's creation_time
    QTest::addColumn<QDateTime>("fileTime");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QVariant>("expected"); // creation_time=…, or null for none beyond the copy

    auto utc = [](int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC); };
    const QDateTime modern = utc(2001, 2, 3);
    // Null means no override: a date inside stays as the copied tags have it, and where there is
    // none, none is written.
    const QVariant copied;
    // In Qt 6 a QVariant that holds a null QString is not itself null, which keeps this apart from
    // copied. It stands for an empty creation_time, which removes the copied one.
    const QVariant leftOut = QString();
    QTest::newRow("inside, mp4") << u"2019-07-24T08:25:57.000000Z"_s << modern << u"mp4"_s << copied;
    QTest::newRow("2100 inside, mp4") << u"2100-01-01T00:00:00.000000Z"_s << modern << u"mp4"_s << leftOut;
    QTest::newRow("2100 inside, mkv") << u"2100-01-01T00:00:00.000000Z"_s << modern << u"mkv"_s << copied;
    QTest::newRow("1965 inside, mov") << u"1965-03-01T10:00:00.000000Z"_s << modern << u"mov"_s << leftOut;
    // The 32-bit date of MP4 and MOV counts seconds from the start of 1904. This is the last
    // value, 4294967295, and the next second no longer fits.
    QTest::newRow("last second, mov") << u"2040-02-06T06:28:15Z"_s << modern << u"mov"_s << copied;
    QTest::newRow("one past it, mov") << u"2040-02-06T06:28:16Z"_s << modern << u"mov"_s << leftOut;
    // A date that cannot be read, or is a container's zero, counts as no date, so the file's time
    // replaces it.
    QTest::newRow("garbage inside") << u"yesterday"_s << modern << u"mp4"_s << QVariant(u"2001-02-03T00:00:00.000Z"_s);
    QTest::newRow("all zero inside") << u"0000-00-00T00:00:00Z"_s << modern << u"mkv"_s
                                     << QVariant(u"2001-02-03T00:00:00.000Z"_s);
    QTest::newRow("1970's zero inside") << u"1970-01-01T00:00:00.000000Z"_s << modern << u"mp4"_s
                                        << QVariant(u"2001-02-03T00:00:00.000Z"_s);
    QTest::newRow("1904's zero inside") << u"1904-01-01T00:00:00Z"_s << modern << u"mkv"_s
                                        << QVariant(u"2001-02-03T00:00:00.000Z"_s);
    QTest::newRow("file time, mp4") << QString() << modern << u"mp4"_s << QVariant(u"2001-02-03T00:00:00.000Z"_s);
    // With no date inside, an unusable file time simply writes none. With garbage inside and a
    // file time of 2100, further down, an empty value must replace the garbage.
    QTest::newRow("1965 file time, mp4") << QString() << utc(1965, 3, 1) << u"mp4"_s << copied;
    QTest::newRow("1965 file time, mkv") << QString() << utc(1965, 3, 1) << u"mkv"_s
                                         << QVariant(u"1965-03-01T00:00:00.000Z"_s);
    QTest::newRow("1970 file time, mov") << QString() << utc(1970, 1, 1) << u"mov"_s << copied;
    QTest::newRow("1970 file time, mkv") << QString() << utc(1970, 1, 1) << u"mkv"_s
                                         << QVariant(u"1970-01-01T00:00:00.000Z"_s);
    QTest::newRow("garbage, 2100 file time, mp4") << u"garbage"_s << utc(2100, 1, 1) << u"mp4"_s << leftOut;
    QTest::newRow("nothing at all") << QString() << QDateTime() << u"mp4"_s << copied;
}

// has_value separates no override from an override, and the text is compared only for the latter.
// An empty override matches leftOut, as QString treats null and empty as equal.
void TestTranscodeCommand::dates_the_container_cannot_hold_are_left_out()
{
    QFETCH(QString, inside);
    QFETCH(QDateTime, fileTime);
    QFETCH(QString, container);
    QFETCH(QVariant, expected);
    const std::optional<QString> date = creation_time_override(inside, fileTime, container_traits(container_named(container)));
    QCOMPARE(date.has_value(), !expected.isNull());
    if (date)
        QCOMPARE(*date, expected.toString());
}

void TestTranscodeCommand::a_film_keeps_its_languages_and_subtitles_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<QString>("streams"); // from the maps to the container's flags
    QTest::addColumn<LeftOut>("leftOut");

    // Streams 0 to 4 are kept for each target; 5, the dvd_subtitle, is added for Matroska only and
    // counted as left out for MP4.
    const QString maps = u"-map 0:0 -map 0:1 -map 0:2 -map 0:3 -map 0:4"_s;
    const QString encoding = u"-c:v libopenh264 -b:v 5000k -maxrate 5000k -bufsize 10000k -pix_fmt yuv420p"_s;
    // The numbers count output streams of one kind: a:0 is the first sound and s:1 the second
    // subtitle. The streams without a title get no option.
    const QString titles = u"-metadata:s:a:0 handler_name=国语 -metadata:s:s:1 handler_name=English"_s;
    // The six-channel sound has no known rate and gets the preset's 192k; the mono one at 48k is
    // raised to the floor of 64k.
    QTest::newRow("mp4") << custom(u"mp4"_s, 0, 0, false)
                         << maps + u" "_s + encoding + u" -c:a aac -b:a:0 192k -b:a:1 64k -c:s mov_text "_s + titles
                         << LeftOut{0, 1, false, 0};
    // Subtitles are copied except the second, mov_text, which becomes srt; the option for s:1 has
    // to follow the general one to override it. No handler names are expected here.
    QTest::newRow("mkv") << custom(u"mkv"_s, 0, 0, false)
                         << maps + u" -map 0:5 "_s + encoding
                                + u" -c:a aac -b:a:0 192k -b:a:1 64k -c:s copy -c:s:1 srt"_s
                         << LeftOut{};
    // A copy still converts subtitles, since SubRip has to become mov_text for MP4, but keeps the
    // sounds as they are, so no bit rates appear.
    QTest::newRow("stream copy into mp4") << custom(u"mp4"_s, 0, 0, true)
                                          << maps + u" -c copy -c:s mov_text "_s + titles << LeftOut{0, 1, false, 0};
}

void TestTranscodeCommand::a_film_keeps_its_languages_and_subtitles()
{
    QFETCH(PresetChoice, choice);
    StreamFacts chinese = audio(1, 6);
    chinese.title = u"国语"_s;
    StreamFacts english = audio(2, 1);
    english.bitRate = 48000;
    StreamFacts srt{};
    srt.index = 3;
    srt.type = StreamFacts::Type::Subtitle;
    srt.codec = u"subrip"_s;
    StreamFacts movText = srt;
    movText.index = 4;
    movText.codec = u"mov_text"_s;
    movText.title = u"English"_s;
    StreamFacts dvd = srt;
    dvd.index = 5;
    dvd.codec = u"dvd_subtitle"_s;
    const SourceFacts film{video(0), chinese, english, srt, movText, dvd};

    const Result<TranscodeCommand> command = build_transcode_command(
        EngineCapabilities{OpenH264, true}, output_settings(choice), film, S);
    QVERIFY(command);
    const QString args = command->args.join(u' ');
    QFETCH(QString, streams);
    // Cuts from the first -map up to the space before -movflags. No FormatFacts are passed, so no
    // metadata options get in between.
    QCOMPARE(args.mid(args.indexOf(u"-map"_s), args.indexOf(u" -movflags"_s) - args.indexOf(u"-map"_s)), streams);
    QTEST(command->leftOut, "leftOut");
}

void TestTranscodeCommand::a_copy_encodes_only_the_sound_the_container_cannot_hold()
{
    // A camera's surround PCM beside an AAC commentary, copied into MP4: the PCM alone is
    // encoded, with the preset's rate for its channels and a layout AAC numbers.
    StreamFacts pcm = audio(1, 6);
    pcm.codec = u"pcm_s16le"_s;
    pcm.channelLayout = u"5.1(side)"_s;
    const SourceFacts camera{video(0), pcm, audio(2, 2)};
    const Result<TranscodeCommand> command = build_transcode_command(
        EngineCapabilities{OpenH264, true}, output_settings(custom(u"mp4"_s, 0, 0, true)), camera, S);
    QVERIFY(command);
    const QString args = command->args.join(u' ');
    // The options name a:0 only, so the second sound stays under -c copy. Ending the text at
    // -movflags shows that nothing is added for it.
    QVERIFY2(args.contains(u"-c copy -filter:a:0 aformat=channel_layouts=5.1 -c:a:0 aac -b:a:0 192k -movflags"_s),
             qPrintable(args));
    QCOMPARE(command->encodedAudio, 1);
    QCOMPARE(command->keptAudio, 2);
}

QTEST_GUILESS_MAIN(TestTranscodeCommand)
#include "tst_transcode_command.moc"
