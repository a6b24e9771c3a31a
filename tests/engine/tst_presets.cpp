/*
 * Compares whole ffmpeg argument lists from build_ffmpeg_args_with with lists written out by hand,
 * so that a moved, added or dropped argument fails a row. The expected lists are joined in the
 * order the builder must keep: input, optional -vf and -r, encoder options, tail. A second table
 * cuts out just the encoder options, to cover more encoders with shorter rows. The last test
 * covers the case where no list can be built and an error text comes back.
 */
#include "presets.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Both paths hold a space, and the output also holds Chinese text. Each must come through as one
// unquoted entry, since the lists are compared entry by entry.
const QString S = u"/in/my clip.mov"_s;
const QString D = u"/out/我的 clip_转码.mp4"_s;
const H264Encoder OpenH264{u"libopenh264"_s, false};

// The quotes belong to ffmpeg's filter syntax, where they keep the comma inside min() from ending
// the filter. With 1920, a source 1280 wide stays at 1280, because min picks the smaller.
QString filter(int width)
{
    return u"scale='min(%1,iw)':'-2':force_original_aspect_ratio=decrease:force_divisible_by=2,setsar=1"_s.arg(width);
}

PresetChoice custom(const QString &fmt, int width, int fps, bool keepCodec)
{
    CustomOptions options;
    options.fmt = fmt;
    options.width = width;
    options.fps = fps;
    options.keep_codec = keepCodec;
    return {PresetKey::Custom, options};
}

// What follows the encoder options in a re-encode. It takes the muxer's name, not the container
// option: mkv has to arrive here as matroska.
QStringList tail(const QString &muxer)
{
    return {u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s,
            u"-movflags"_s, u"+faststart"_s, u"-f"_s, muxer, D};
}

} // namespace

class TestPresets : public QObject
{
    Q_OBJECT

private slots:
    void build_vf_text();
    void full_lists_data();
    void full_lists();
    void encoder_options_data();
    void encoder_options();
    void missing_encoder_fails_even_for_stream_copy();
};

void TestPresets::build_vf_text()
{
    QCOMPARE(build_vf(0), QString());
    QCOMPARE(build_vf(1920), filter(1920));
    // Spelled out in full, so that a mistake shared by filter() and build_vf would still show.
    QCOMPARE(build_vf(854), u"scale='min(854,iw)':'-2':force_original_aspect_ratio=decrease:force_divisible_by=2,setsar=1"_s);
}

void TestPresets::full_lists_data()
{
    QTest::addColumn<H264Encoder>("encoder");
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<QStringList>("args");

    // Widths 0 and 1920 expect this class, 1280 and 854 the low one. The buffer is twice the rate
    // in both: 10000k for 5000k, 5000k for 2500k.
    const QStringList high{u"-c:v"_s, u"libopenh264"_s, u"-b:v"_s, u"5000k"_s, u"-maxrate"_s, u"5000k"_s, u"-bufsize"_s, u"10000k"_s};
    const QStringList low{u"-c:v"_s, u"libopenh264"_s, u"-b:v"_s, u"2500k"_s, u"-maxrate"_s, u"2500k"_s, u"-bufsize"_s, u"5000k"_s};
    const QStringList head{u"-y"_s, u"-i"_s, S};

    QTest::newRow("short") << OpenH264 << PresetChoice{PresetKey::Short, std::nullopt}
                           << head + QStringList{u"-vf"_s, filter(1920), u"-r"_s, u"30"_s} + high + tail(u"mp4"_s);
    QTest::newRow("hd") << OpenH264 << PresetChoice{PresetKey::Hd, std::nullopt}
                        << head + QStringList{u"-vf"_s, filter(1280), u"-r"_s, u"25"_s} + low + tail(u"mp4"_s);
    // Copied streams cannot be filtered, so the width of 1280 and the rate of 30 are dropped along
    // with the encoder options; -movflags stays, even for matroska.
    QTest::newRow("stream copy into mkv")
        << OpenH264 << custom(u"mkv"_s, 1280, 30, true)
        << head + QStringList{u"-c"_s, u"copy"_s, u"-movflags"_s, u"+faststart"_s, u"-f"_s, u"matroska"_s, D};
    // Width 0 and rate 0 mean no -vf and no -r. The strict flag adds its pair after the encoder's
    // own options and before -pix_fmt.
    QTest::newRow("mov, h264 with the strict flag")
        << H264Encoder{u"h264"_s, true} << custom(u"mov"_s, 0, 0, false)
        << head + QStringList{u"-c:v"_s, u"h264"_s, u"-crf"_s, u"23"_s, u"-strict"_s, u"-2"_s} + tail(u"mov"_s);
    QTest::newRow("empty custom record") << OpenH264 << PresetChoice{PresetKey::Custom, std::nullopt}
                                         << head + high + tail(u"mp4"_s);
    QTest::newRow("default custom options") << OpenH264 << custom(u"mp4"_s, 0, 0, false) << head + high + tail(u"mp4"_s);
    QTest::newRow("avi, 1920, 24") << OpenH264 << custom(u"avi"_s, 1920, 24, false)
                                   << head + QStringList{u"-vf"_s, filter(1920), u"-r"_s, u"24"_s} + high + tail(u"avi"_s);
    QTest::newRow("1280 and 60 are the low class")
        << OpenH264 << custom(u"mp4"_s, 1280, 60, false)
        << head + QStringList{u"-vf"_s, filter(1280), u"-r"_s, u"60"_s} + low + tail(u"mp4"_s);
    QTest::newRow("854 and 25") << OpenH264 << custom(u"mkv"_s, 854, 25, false)
                                << head + QStringList{u"-vf"_s, filter(854), u"-r"_s, u"25"_s} + low + tail(u"matroska"_s);
    QTest::newRow("unknown container maps to mp4") << OpenH264 << custom(u"webm"_s, 0, 0, false)
                                                   << head + high + tail(u"mp4"_s);
}

void TestPresets::full_lists()
{
    QFETCH(H264Encoder, encoder);
    QFETCH(PresetChoice, choice);
    const std::optional<QStringList> args = build_ffmpeg_args_with(encoder, S, D, choice);
    QVERIFY(args);
    QTEST(*args, "args");
}

void TestPresets::encoder_options_data()
{
    QTest::addColumn<H264Encoder>("encoder");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("options"); // between the frame rate and "-pix_fmt"

    const H264Encoder mf{u"h264_mf"_s, false};
    const H264Encoder generic{u"h264"_s, false};
    QTest::newRow("h264_mf high") << mf << 1920 << QStringList{u"-c:v"_s, u"h264_mf"_s, u"-b:v"_s, u"5000k"_s};
    QTest::newRow("h264_mf low") << mf << 854 << QStringList{u"-c:v"_s, u"h264_mf"_s, u"-b:v"_s, u"2500k"_s};
    QTest::newRow("h264 high") << generic << 0 << QStringList{u"-c:v"_s, u"h264"_s, u"-crf"_s, u"23"_s};
    QTest::newRow("h264 low") << generic << 1280 << QStringList{u"-c:v"_s, u"h264"_s, u"-crf"_s, u"26"_s};
    QTest::newRow("strict after libopenh264")
        << H264Encoder{u"libopenh264"_s, true} << 854
        << QStringList{u"-c:v"_s, u"libopenh264"_s, u"-b:v"_s, u"2500k"_s, u"-maxrate"_s, u"2500k"_s,
                       u"-bufsize"_s, u"5000k"_s, u"-strict"_s, u"-2"_s};
    QTest::newRow("strict after h264_mf") << H264Encoder{u"h264_mf"_s, true} << 1920
                                          << QStringList{u"-c:v"_s, u"h264_mf"_s, u"-b:v"_s, u"5000k"_s, u"-strict"_s, u"-2"_s};
    // The name is replaced in the output too: h264_nvenc goes in, -c:v h264 with -crf comes out.
    QTest::newRow("another name is treated as h264") << H264Encoder{u"h264_nvenc"_s, false} << 1920
                                                     << QStringList{u"-c:v"_s, u"h264"_s, u"-crf"_s, u"23"_s};
}

void TestPresets::encoder_options()
{
    QFETCH(H264Encoder, encoder);
    QFETCH(int, width);
    QFETCH(QStringList, options);
    const std::optional<QStringList> args = build_ffmpeg_args_with(encoder, S, D, custom(u"mp4"_s, width, 0, false));
    QVERIFY(args);
    // For the generic encoder at width 0 the list opens with -y, -i and the input, so -c:v is at 3
    // and -pix_fmt at 7, and mid(3, 4) gives the four encoder entries. A -vf pair shifts both
    // positions alike.
    const int start = args->indexOf(u"-c:v"_s);
    const int end = args->indexOf(u"-pix_fmt"_s);
    QCOMPARE(args->mid(start, end - start), options);
}

// A default-constructed H264Encoder stands for an engine that was not found. Clearing the text
// between the calls proves that the second one sets it as well.
void TestPresets::missing_encoder_fails_even_for_stream_copy()
{
    QString error;
    QVERIFY(!build_ffmpeg_args_with(H264Encoder(), S, D, custom(u"mkv"_s, 0, 0, true), &error));
    QCOMPARE(error, u"未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）"_s);
    error.clear();
    QVERIFY(!build_ffmpeg_args_with(H264Encoder(), S, D, PresetChoice{PresetKey::Short, std::nullopt}, &error));
    QCOMPARE(error, ENGINE_MISSING_MESSAGE);
}

QTEST_GUILESS_MAIN(TestPresets)
#include "tst_presets.moc"
