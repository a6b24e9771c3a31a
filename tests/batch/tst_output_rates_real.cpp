#include "media_clips.h"
#include "probe_wait.h"
#include "plan/space_check.h"
#include "command/transcode_command.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Bits per second of a file's first stream of a kind ("v" or "a"), from its packets.
double stream_rate(const QString &path, const QString &kind)
{
    const QStringList sizes = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-select_streams"_s, kind + u":0"_s,
                                                             u"-show_entries"_s, u"packet=size"_s, u"-of"_s,
                                                             u"csv=p=0"_s, path})
                                  .split(u'\n', Qt::SkipEmptyParts);
    const double seconds = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-show_entries"_s,
                                                          u"format=duration"_s, u"-of"_s, u"csv=p=0"_s, path})
                               .trimmed()
                               .toDouble();
    double bytes = 0;
    for (const QString &size : sizes)
        bytes += size.trimmed().toDouble();
    return seconds > 0 ? bytes * 8 / seconds : 0;
}

PresetChoice custom_default()
{
    return {PresetKey::Custom, CustomOptions()};
}

} // namespace

// Small sources come out no larger than they were, rich ones keep the preset's own
// command, and the size estimate comes near what is written; with the real tools, the
// encoder this ffmpeg offers (OpenH264 in the release, x264 on Linux).
class TestOutputRatesReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void a_small_source_is_not_outspent_data();
    void a_small_source_is_not_outspent();
    void a_rich_source_keeps_the_plain_command_data();
    void a_rich_source_keeps_the_plain_command();
    void a_stated_length_beyond_the_file_is_not_believed();

private:
    QTemporaryDir m_dir;
    EngineCapabilities m_engine;
};

void TestOutputRatesReal::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_engine = detect_engine_and_wait(locate_tools().ffmpeg);
    // Noise keeps every encoder at the rate it is allowed: these sources spend less on
    // their picture than the presets would.
    const QStringList noise{u"-vf"_s, u"noise=alls=40:allf=t"_s};
    QVERIFY(make_clip(m_dir.filePath(u"small.mp4"_s), 640, 360, 8.0,
                      noise + QStringList{u"-b:v"_s, u"250k"_s, u"-maxrate"_s, u"250k"_s, u"-bufsize"_s, u"500k"_s,
                                          u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"48k"_s}));
    QVERIFY(make_clip(m_dir.filePath(u"small 720p.mp4"_s), 1280, 720, 8.0,
                      noise + QStringList{u"-b:v"_s, u"600k"_s, u"-maxrate"_s, u"600k"_s, u"-bufsize"_s, u"1200k"_s,
                                          u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"48k"_s}));
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_AV1_CLIP), m_dir.filePath(u"av1.mkv"_s)));
    QVERIFY(make_clip(m_dir.filePath(u"rich.mkv"_s), 1280, 720, 2.0,
                      noise + QStringList{u"-b:v"_s, u"15M"_s, u"-c:a"_s, u"pcm_s16le"_s}));
}

void TestOutputRatesReal::a_small_source_is_not_outspent_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<double>("factor"); // how much more H.264 needs than the source's codec
    QTest::addColumn<bool>("estimated"); // the estimate is checked

    const PresetChoice shortPreset{PresetKey::Short, std::nullopt};
    const PresetChoice hd{PresetKey::Hd, std::nullopt};
    QTest::newRow("short") << u"small.mp4"_s << shortPreset << 1.0 << true;
    QTest::newRow("hd") << u"small.mp4"_s << hd << 1.0 << true;
    QTest::newRow("custom") << u"small.mp4"_s << custom_default() << 1.0 << true;
    QTest::newRow("hd, 720p") << u"small 720p.mp4"_s << hd << 1.0 << true;
    QTest::newRow("short, AV1") << u"av1.mkv"_s << shortPreset << 1.5 << false;
    QTest::newRow("hd, AV1") << u"av1.mkv"_s << hd << 1.5 << false;
}

void TestOutputRatesReal::a_small_source_is_not_outspent()
{
    QFETCH(QString, source);
    QFETCH(PresetChoice, choice);
    QFETCH(double, factor);
    const QString src = m_dir.filePath(source);
    const QString dst = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".mp4"_s);
    const std::optional<ProbeResult> probed = probe_and_wait(src);
    QVERIFY(probed);
    const Result<TranscodeCommand> command =
        build_transcode_command(m_engine, output_settings(choice), probed->streams, src);
    QVERIFY(command);

    QProcess ffmpeg;
    ffmpeg.start(locate_tools().ffmpeg, command->args + QStringList{dst});
    QVERIFY(ffmpeg.waitForFinished(120000));
    QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().right(500).constData());

    const double sourceVideo = stream_rate(src, u"v"_s);
    const double outputVideo = stream_rate(dst, u"v"_s);
    QVERIFY2(outputVideo <= sourceVideo * factor * 1.1,
             qPrintable(u"%1 kb/s from %2 kb/s"_s.arg(outputVideo / 1000).arg(sourceVideo / 1000)));
    // The audio keeps its source's rate where that is lower, but never under 64 kbit/s.
    if (source.endsWith(u".mp4"_s)) {
        const double outputAudio = stream_rate(dst, u"a"_s);
        QVERIFY2(outputAudio <= 64000 * 1.1, qPrintable(u"audio %1 kb/s"_s.arg(outputAudio / 1000)));
    }

    QFETCH(bool, estimated);
    if (estimated) {
        RunItem item;
        item.file.probe = probed;
        item.expectedBitRate = command->expectedBitRate;
        const double estimate = estimated_output_size(item);
        const double written = QFileInfo(dst).size();
        QVERIFY2(qAbs(estimate - written) <= written * 0.25,
                 qPrintable(u"estimated %1 bytes, written %2"_s.arg(estimate).arg(written)));
    }
}

void TestOutputRatesReal::a_rich_source_keeps_the_plain_command_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::newRow("short") << PresetChoice{PresetKey::Short, std::nullopt};
    QTest::newRow("hd") << PresetChoice{PresetKey::Hd, std::nullopt};
    QTest::newRow("custom") << custom_default();
}

void TestOutputRatesReal::a_rich_source_keeps_the_plain_command()
{
    QFETCH(PresetChoice, choice);
    const QString src = m_dir.filePath(u"rich.mkv"_s);
    const std::optional<ProbeResult> probed = probe_and_wait(src);
    QVERIFY(probed);
    const OutputSettings settings = output_settings(choice);
    QCOMPARE(build_transcode_command(m_engine, settings, probed->streams, src)->args,
             build_transcode_command(m_engine, settings, {}, src)->args);
}

void TestOutputRatesReal::a_stated_length_beyond_the_file_is_not_believed()
{
    // Two recordings of a transport stream run together, the second's clock a day on: the
    // file states a length of 22 hours for 4 seconds of pictures.
    const QString first = m_dir.filePath(u"first.ts"_s);
    const QString second = m_dir.filePath(u"second.ts"_s);
    const QStringList codecs{u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s};
    QVERIFY(make_clip(first, 320, 240, 2.0, codecs));
    QVERIFY(make_clip(second, 320, 240, 2.0, codecs + QStringList{u"-output_ts_offset"_s, u"80000"_s}));
    const QString src = m_dir.filePath(u"joined.ts"_s);
    QFile joined(src);
    QVERIFY(joined.open(QIODevice::WriteOnly));
    for (const QString &part : {first, second}) {
        QFile file(part);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(joined.write(file.readAll()) > 0);
    }
    joined.close();

    const double stated =
        probe_entries(src, u"format=duration"_s).value("format"_L1).toObject().value("duration"_L1).toString().toDouble();
    QVERIFY2(stated > 80000, "the fixture no longer states a false length");
    // The probe takes the length its packets play.
    const std::optional<ProbeResult> probed = probe_and_wait(src);
    QVERIFY(probed && probed->duration);
    QVERIFY2(*probed->duration < 5, qPrintable(QString::number(*probed->duration)));
    const Result<TranscodeCommand> command =
        build_transcode_command(m_engine, output_settings(PresetChoice{PresetKey::Hd, std::nullopt}), probed->streams, src);
    QVERIFY(command);
    const QString dst = m_dir.filePath(u"joined.mp4"_s);
    QProcess ffmpeg;
    ffmpeg.start(locate_tools().ffmpeg, command->args + QStringList{dst});
    QVERIFY(ffmpeg.waitForFinished(120000));
    QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().right(500).constData());

    RunItem item;
    item.file.probe = probed;
    item.expectedBitRate = command->expectedBitRate;
    const double estimate = estimated_output_size(item);
    const double written = QFileInfo(dst).size();
    // Believed, the stated length would ask for gigabytes; over the length played, the
    // estimate is of the order of what is written.
    QVERIFY2(estimate >= written / 2 && estimate < 2 * written,
             qPrintable(u"estimated %1 bytes, written %2, source %3"_s.arg(estimate).arg(written).arg(probed->size)));
}

QTEST_GUILESS_MAIN(TestOutputRatesReal)
#include "tst_output_rates_real.moc"
