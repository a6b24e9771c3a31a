#include "media_clips.h"
#include "transcode_command.h"
#include "probe_wait.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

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

private:
    QTemporaryDir m_dir;
    QString m_wide;
};

void TestEngineReal::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_wide = m_dir.filePath(u"wide source.mkv"_s);
    // Richer than any preset: its outputs are not held to what it spends.
    QVERIFY(make_clip(m_wide, 2048, 1152, 3.0,
                      {u"-b:v"_s, u"12M"_s, u"-c:a"_s, u"aac"_s}));
    QVERIFY(make_clip(m_dir.filePath(u"odd.mkv"_s), 161, 121, 1.0));
    QVERIFY(make_clip(m_dir.filePath(u"landscape.mp4"_s), 320, 240, 1.0));
    QVERIFY(make_clip(m_dir.filePath(u"竖屏.mp4"_s), 1080, 1920, 1.0));
    QVERIFY(make_audio_clip(m_dir.filePath(u"audio.m4a"_s), 1.0));
    // Made at build time by the build machine's ffmpeg: the one a Windows build carries
    // decodes AV1 but encodes none.
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_AV1_CLIP), m_dir.filePath(u"av1.mkv"_s)));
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
    QVERIFY(result);
    QCOMPARE(result->duration.has_value(), hasDuration);
    if (hasDuration)
        QVERIFY2(qAbs(*result->duration - 1.0) < 0.1, qPrintable(QString::number(*result->duration)));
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
    small.fmt = u"mkv"_s;
    small.width = 854;
    small.fps = 24;
    CustomOptions copy;
    copy.fmt = u"mov"_s;
    copy.keep_codec = true;
    QTest::newRow("short") << u"wide source.mkv"_s << PresetChoice{PresetKey::Short, std::nullopt} << u"short.mp4"_s << u"h264"_s << 1920 << 1080 << 30.0 << 5000 << 0;
    QTest::newRow("hd") << u"wide source.mkv"_s << PresetChoice{PresetKey::Hd, std::nullopt} << u"hd.mp4"_s << u"h264"_s << 1280 << 720 << 25.0 << 2500 << 0;
    QTest::newRow("custom mkv 854 24") << u"wide source.mkv"_s << PresetChoice{PresetKey::Custom, small} << u"small.mkv"_s << u"h264"_s << 852 << 480 << 24.0 << 2500 << 0;
    // The source made by make_clip is H.264 in Matroska; stream copy keeps it.
    QTest::newRow("odd-sized source under a width limit") << u"odd.mkv"_s << PresetChoice{PresetKey::Short, std::nullopt} << u"odd.mp4"_s << u"h264"_s << 160 << 120 << 30.0 << 0 << 0;
    // A copy keeps whatever the source holds (an empty codec: the source's own).
    QTest::newRow("AV1 source") << u"av1.mkv"_s << PresetChoice{PresetKey::Short, std::nullopt} << u"av1.mp4"_s << u"h264"_s << 320 << 240 << 30.0 << 0 << 60;
    QTest::newRow("custom stream copy") << u"wide source.mkv"_s << PresetChoice{PresetKey::Custom, copy} << u"copy.mov"_s << QString() << 2048 << 1152 << 25.0 << 0 << 0;
}

void TestEngineReal::transcode()
{
    QFETCH(QString, source);
    QFETCH(PresetChoice, choice);
    QFETCH(QString, output);
    const QString dst = m_dir.filePath(output);
    const ToolPaths tools = locate_tools();
    const std::optional<ProbeResult> probed = probe_and_wait(m_dir.filePath(source));
    QVERIFY(probed);
    QString error;
    const std::optional<TranscodeCommand> command =
        build_transcode_command(detect_engine_and_wait(tools.ffmpeg), output_settings(choice), probed->streams,
                                m_dir.filePath(source), dst, &error);
    QVERIFY2(command, qPrintable(error));

    QProcess ffmpeg;
    ffmpeg.start(tools.ffmpeg, command->args);
    QVERIFY(ffmpeg.waitForFinished(120000));
    QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().right(500).constData());

    const ClipFacts facts = probe_streams(dst);
    QVERIFY(facts.ok);
    QFETCH(QString, videoCodec);
    QCOMPARE(facts.video_codec, videoCodec.isEmpty() ? probe_streams(m_dir.filePath(source)).video_codec : videoCodec);
    QCOMPARE(facts.audio_codec, u"aac"_s);
    QTEST(facts.width, "width");
    QTEST(facts.height, "height");
    QFETCH(double, fps);
    QVERIFY2(qAbs(facts.fps - fps) < 0.5, qPrintable(QString::number(facts.fps)));

    // OpenH264 is given a bit rate: the stream comes near it.
    QFETCH(int, kbps);
    if (kbps > 0 && command->args.contains(u"libopenh264"_s)) {
        // The whole file's rate: every container states it, the video's own not always.
        const int measured = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-show_entries"_s,
                                                            u"format=bit_rate"_s, u"-of"_s, u"default=nw=1:nk=1"_s, dst})
                                 .trimmed()
                                 .toInt()
                             / 1000;
        const int expected = kbps + 192;
        QVERIFY2(measured > expected / 2 && measured < expected * 3 / 2, qPrintable(u"%1 kb/s"_s.arg(measured)));
    }

    // Every second of the source comes through, at the preset's rate.
    QFETCH(int, frames);
    if (frames > 0) {
        const QStringList counted = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-count_frames"_s,
                                                                   u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                                                   u"stream=nb_read_frames"_s, u"-of"_s,
                                                                   u"default=nw=1:nk=1"_s, dst})
                                        .split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(counted.value(0).trimmed().toInt(), frames);
    }
}

QTEST_GUILESS_MAIN(TestEngineReal)
#include "tst_engine_real.moc"
