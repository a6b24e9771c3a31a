/*
 * Builds small clips with the system ffmpeg, sends each one through run_batch, and measures what
 * comes out with ffprobe and ffmpeg's own filters. initTestCase runs first: it checks that the
 * engine has an encoder and tone mapping, and writes sdr.mp4, the reference the HDR rows are
 * measured against. After that each test makes its source in the shared temporary folder, hands it
 * to convert(), and stops if the path it gets back is empty. The helpers at the top hold the
 * ffmpeg arguments and the parsing of the tools' text.
 */
#include "media_clips.h"
#include "probe_wait.h"
#include "real_batch.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// 320x240 testsrc2 turned into the given kind of footage, as phones and cameras record it.
QStringList hdr_args(const QString &transfer, int nominalPeak, const QString &x265)
{
    // The list ends without an output path, which the caller appends last. `x265` is joined
    // straight onto "log-level=error", so it must be empty or begin with a colon, as in
    // "log-level=error:hdr10=1:...".
    return {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=25:duration=2"_s, u"-vf"_s,
            u"zscale=tin=bt709:pin=bt709:min=bt709:t=%1:p=bt2020:m=bt2020nc:npl=%2,format=yuv420p10le"_s.arg(transfer)
                .arg(nominalPeak),
            u"-c:v"_s, u"libx265"_s, u"-x265-params"_s, u"log-level=error"_s + x265, u"-color_primaries"_s,
            u"bt2020"_s, u"-color_trc"_s, transfer, u"-colorspace"_s, u"bt2020nc"_s};
}

// The mean saturation of all frames, as ffmpeg's signalstats measures it.
double saturation(const QString &path)
{
    // The metadata filter prints one SATAVG line for each frame to standard output, and the null
    // muxer throws the frames themselves away.
    const QString text = tool_output(system_ffmpeg(), {u"-v"_s, u"error"_s, u"-i"_s, path, u"-vf"_s,
                                                       u"signalstats,metadata=print:key=lavfi.signalstats.SATAVG:file=-"_s,
                                                       u"-f"_s, u"null"_s, u"-"_s});
    static const QRegularExpression value(u"SATAVG=([0-9.]+)"_s);
    double sum = 0;
    int frames = 0;
    for (auto it = value.globalMatch(text); it.hasNext(); ++frames)
        sum += it.next().captured(1).toDouble();
    // Text without a single value, as after a failed call, gives 0 instead of a division by zero.
    return frames ? sum / frames : 0;
}

QString stream_field(const QString &path, const QString &entry)
{
    // nw=1 and nk=1 strip the section wrapper and the key, so that only the bare value of the
    // first video stream is left, "bt709" for instance; trimming takes off the line end.
    return tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                          u"stream="_s + entry, u"-of"_s, u"default=nw=1:nk=1"_s, path})
        .trimmed();
}

} // namespace

// Footage as people have it, through the plan and the run with the real ffmpeg; each
// output is measured, never compared as argument text.
class TestFootageReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once
    // for each row.
    void hdr_is_tone_mapped_data();
    void hdr_is_tone_mapped();
    void interlaced_is_deinterlaced();
    void motion_photo_keeps_its_video();

private:
    QString convert(const QString &source);

    // Shared by all tests of the class, so every source needs a file name of its own. sdr.mp4 must
    // stay here until the HDR rows have run.
    QTemporaryDir m_dir;
    EngineCapabilities m_engine;
};

void TestFootageReal::initTestCase()
{
    // A check that fails in here makes Qt Test skip the test functions, so a machine without a
    // fitting engine shows up as this one failure.
    QVERIFY(m_dir.isValid());
    m_engine = detect_engine_and_wait(locate_tools().ffmpeg);
    QVERIFY(m_engine.encoder.found());
    QVERIFY(m_engine.toneMapping);
    // The same pattern, size, rate and length as in hdr_args, only without the HDR conversion. Its
    // saturation is therefore what a tone-mapped output should come back to.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=25:duration=2"_s, u"-c:v"_s,
                        u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, m_dir.filePath(u"sdr.mp4"_s)}));
}

// Converts one source with the Short preset and returns the output's path, or an empty string when
// the batch did not report exactly one finished item. Callers have to check for the empty string
// before they measure.
QString TestFootageReal::convert(const QString &source)
{
    const BatchResult result = run_batch(
        {source}, RunRequest{PresetChoice{PresetKey::Short, std::nullopt}, m_dir.filePath(u"out"_s), false});
    // Only the beginning is compared, because notes in parentheses may follow the word; a
    // conversion that finished with a note still counts.
    if (result.messages.size() != 1 || !result.messages.first().startsWith(u"完成"_s))
        return {};
    return result.outputs.first();
}

void TestFootageReal::hdr_is_tone_mapped_data()
{
    QTest::addColumn<QStringList>("make");
    // Content graded to its mastering peak, with the metadata an HDR10 phone writes.
    QTest::newRow("PQ with mastering and light levels")
        << hdr_args(u"smpte2084"_s, 400,
                    u":hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)"
                    u"L(4000000,1):max-cll=400,200"_s);
    // HLG is made without mastering or light level data, so nothing is added to the x265
    // parameters.
    QTest::newRow("HLG") << hdr_args(u"arib-std-b67"_s, 1000, QString());
}

void TestFootageReal::hdr_is_tone_mapped()
{
    QFETCH(QStringList, make);
    // The row's name becomes the file name, which keeps the rows from writing over each other's
    // source.
    const QString source = m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + u".mp4"_s);
    QVERIFY(run_ffmpeg(make + QStringList{source}));
    const QString output = convert(source);
    QVERIFY(!output.isEmpty());

    // The tags and the picture are checked apart: right tags alone would not show that the colours
    // were really converted.
    QCOMPARE(stream_field(output, u"color_transfer"_s), u"bt709"_s);
    QCOMPARE(stream_field(output, u"color_primaries"_s), u"bt709"_s);
    const double ours = saturation(output);
    const double original = saturation(m_dir.filePath(u"sdr.mp4"_s));
    // A fifth either way is allowed, since tone mapping does not give the colours back exactly.
    // With a reference of 50, anything from 40 to 60 passes.
    QVERIFY2(qAbs(ours - original) <= 0.2 * original,
             qPrintable(u"saturation %1 against %2"_s.arg(ours).arg(original)));
    // No HDR claims left: neither in the stream nor in any frame.
    const QString sideData = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-show_entries"_s,
                                                            u"stream_side_data:frame_side_data=side_data_type"_s,
                                                            u"-of"_s, u"compact"_s, output});
    QVERIFY2(!sideData.contains(u"Mastering"_s) && !sideData.contains(u"Content light"_s)
                 && !sideData.contains(u"DOVI"_s),
             qPrintable(sideData.left(500)));
    // Nor in the brands the file says it follows.
    const QString brands = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-show_entries"_s,
                                                          u"format_tags=compatible_brands"_s, u"-of"_s,
                                                          u"default=nw=1:nk=1"_s, output});
    // The brand list must open with isom, and dby1 must be nowhere in it.
    QVERIFY2(brands.startsWith(u"isom"_s) && !brands.contains(u"dby1"_s), qPrintable(brands));
}

void TestFootageReal::interlaced_is_deinterlaced()
{
    // A camcorder's top-field-first video: two moving fields woven into each frame.
    const QString source = m_dir.filePath(u"interlaced.mp4"_s);
    // 200 frames at 50 a second are woven in pairs into 100 frames at 25 a second, so the clip
    // still lasts 4 seconds. Each pair holds two moments in time, which is what makes the combing.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=50:duration=4"_s, u"-vf"_s,
                        u"tinterlace=mode=interleave_top,setfield=tff"_s, u"-c:v"_s, u"libx264"_s, u"-flags"_s,
                        u"+ilme+ildct"_s, u"-x264-params"_s, u"tff=1"_s, u"-pix_fmt"_s, u"yuv420p"_s, source}));
    // Proves the source is really marked top field first; with a progressive source the check at
    // the end would pass without any deinterlacing.
    QCOMPARE(stream_field(source, u"field_order"_s), u"tt"_s);
    const QString output = convert(source);
    QVERIFY(!output.isEmpty());

    // idet writes its tally to the log at info level when it ends, hence the higher log level here
    // than in the other calls.
    const QString report = tool_output(system_ffmpeg(), {u"-v"_s, u"info"_s, u"-i"_s, output, u"-vf"_s, u"idet"_s,
                                                         u"-an"_s, u"-f"_s, u"null"_s, u"-"_s});
    static const QRegularExpression multi(u"Multi frame detection: TFF:\\s*(\\d+) BFF:\\s*(\\d+) Progressive:\\s*(\\d+)"_s);
    const QRegularExpressionMatch m = multi.match(report);
    QVERIFY2(m.hasMatch(), qPrintable(report.right(500)));
    // Frames in either field order count as interlaced. Those idet could not decide on are in
    // neither number.
    const int interlaced = m.captured(1).toInt() + m.captured(2).toInt();
    const int total = interlaced + m.captured(3).toInt();
    // At most a tenth may still look interlaced, rounded down: of 95 decided frames, 9 pass and 10
    // fail. A total of 0 fails too, as nothing was measured.
    QVERIFY2(total > 0 && interlaced <= total / 10, qPrintable(m.captured(0)));
}

void TestFootageReal::motion_photo_keeps_its_video()
{
    // A 2 s video and a larger one-frame still, both flagged default: ffmpeg alone
    // would take the larger one.
    const QString source = m_dir.filePath(u"motion photo.mp4"_s);
    // At 25 frames a second, 0.04 seconds is a single frame. Both inputs are mapped by hand,
    // because ffmpeg would otherwise keep only one video stream.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=25:duration=2"_s, u"-f"_s,
                        u"lavfi"_s, u"-i"_s, u"testsrc2=size=640x480:rate=25:duration=0.04"_s, u"-map"_s, u"0"_s,
                        u"-map"_s, u"1"_s, u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                        u"-disposition:v:0"_s, u"default"_s, u"-disposition:v:1"_s, u"default"_s, source}));
    const QString output = convert(source);
    QVERIFY(!output.isEmpty());
    // The width tells which stream was taken: 320 is the video, 640 would be the still.
    QCOMPARE(stream_field(output, u"width"_s), u"320"_s);
    const double seconds = stream_field(output, u"duration"_s).toDouble();
    // The length is the second witness: the still would last about 0.04 seconds, far from 2.
    QVERIFY2(qAbs(seconds - 2.0) < 0.2, qPrintable(QString::number(seconds)));
}

QTEST_GUILESS_MAIN(TestFootageReal)
#include "tst_footage_real.moc"
