/*
 * Runs the media probe against scripted ffprobe and ffmpeg programs and checks which of them
 * answers. A test writes the scripts, probes one small file and usually reads back the recorded
 * calls. ffprobe is asked first; a failed exit, unreadable output, a failed start or a hang hands
 * over to ffmpeg, whose text is then parsed. If the fallback hangs there is no result at all, but
 * if both tools reject the file there is one that holds little more than the size.
 */
#include "fake_tools.h"
#include "media/media_probe.h"
#include "platform/child_process.h"
#include "probe_wait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Fake ffprobe and ffmpeg beside the program.
class TestProbeFake : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void report_read_without_fallback();
    void failing_ffprobe_falls_back_to_ffmpeg();
    void an_ffprobe_that_cannot_start_falls_back_to_ffmpeg();
    void rejected_by_both_tools_gives_an_empty_result();
    void hanging_fallback_gives_nothing_and_is_ended();
    void hanging_report_is_ended_and_the_fallback_answers();

private:
    QString media();
    QTemporaryDir m_dir;
    std::unique_ptr<FakeTools> m_fakes;
};

// QtTest calls this before each test function, so each starts with a new FakeTools, while m_dir is
// shared by them all.
void TestProbeFake::init()
{
    m_fakes = std::make_unique<FakeTools>();
}

QString TestProbeFake::media()
{
    const QString path = m_dir.filePath(u"clip 片段.mp4"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // These 1500 bytes are no media, so the size is the one fact that comes from the file itself.
    // Opening for writing truncates, so repeated calls leave the same size.
    file.write(QByteArray(1500, 'x'));
    return path;
}

void TestProbeFake::report_read_without_fallback()
{
    m_fakes->script(u"ffprobe"_s, uR"([always]
out {"streams":[{"codec_type":"video","width":1080,"height":1920}],"format":{"duration":"N/A"}}
)"_s);
    const QString path = media();
    const std::optional<ProbeResult> result = probe_and_wait(path);
    QVERIFY(result);
    // An N/A duration leaves a gap in the result but is no reason to ask ffmpeg, as the last check
    // confirms.
    QVERIFY(!result->duration);
    QCOMPARE(result->width, 1080);
    QCOMPARE(result->height, 1920);
    QCOMPARE(result->size, 1500);

    const QList<FakeCall> calls = m_fakes->calls(u"ffprobe"_s);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].args, probe_report_arguments(path));
    QVERIFY(m_fakes->calls(u"ffmpeg"_s).isEmpty());
}

void TestProbeFake::failing_ffprobe_falls_back_to_ffmpeg()
{
    // The report is readable and says 9.0, yet the failed exit voids it: 60.25 must come from
    // ffmpeg's 00:01:00.25. ffmpeg fails too, as it does when given no output file, and its text
    // still counts.
    m_fakes->script(u"ffprobe"_s, u"[always]\nout {\"format\":{\"duration\":\"9.0\"}}\nexit 1\n"_s);
    m_fakes->script(u"ffmpeg"_s, u"[when -i]\nerr   Duration: 00:01:00.25, start: 0.0\n"
                                 "err     Stream #0:0: Video: h264, yuv420p, 640x360\nexit 1\n"_s);
    const QString path = media();
    const std::optional<ProbeResult> result = probe_and_wait(path);
    QVERIFY(result);
    QCOMPARE(result->duration, 60.25);
    QCOMPARE(result->width, 640);
    QCOMPARE(result->height, 360);
    QCOMPARE(result->size, 1500);
    QCOMPARE(m_fakes->calls(u"ffprobe"_s).size(), 1);
    const QList<FakeCall> fallback = m_fakes->calls(u"ffmpeg"_s);
    QCOMPARE(fallback.size(), 1);
    QCOMPARE(fallback[0].args, (QStringList{u"-hide_banner"_s, u"-i"_s, path}));
}

void TestProbeFake::an_ffprobe_that_cannot_start_falls_back_to_ffmpeg()
{
    // Windows says so from inside the start, before the probe could hear of it.
    m_fakes->script(u"ffmpeg"_s, u"[when -i]\nerr   Duration: 00:00:05.00, start: 0.0\n"
                                 "err     Stream #0:0: Video: h264, yuv420p, 640x360\nexit 1\n"_s);
    ToolPaths tools = locate_tools();
    tools.ffprobe = m_dir.filePath(executable_file_name(u"missing/ffprobe"_s));
    MediaProbe probe(media(), tools);
    // Made before start(), so that a signal emitted from inside that call is counted too.
    QSignalSpy finished(&probe, &MediaProbe::finished);
    probe.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    const auto result = finished.first().first().value<std::optional<ProbeResult>>();
    QVERIFY(result);
    QCOMPARE(result->duration, 5.0);
}

void TestProbeFake::rejected_by_both_tools_gives_an_empty_result()
{
    m_fakes->script(u"ffprobe"_s, u"[always]\nerr Invalid data found when processing input\nexit 1\n"_s);
    m_fakes->script(u"ffmpeg"_s, u"[always]\nerr x: Invalid data found when processing input\nexit 1\n"_s);
    const std::optional<ProbeResult> result = probe_and_wait(media());
    QVERIFY(result);
    QVERIFY(!result->duration && !result->width && !result->height);
    QCOMPARE(result->size, 1500);
    // Two runs in all, so the rejections are not followed by another try.
    QCOMPARE(m_fakes->calls(u"ffprobe"_s).size() + m_fakes->calls(u"ffmpeg"_s).size(), 2);
}

void TestProbeFake::hanging_fallback_gives_nothing_and_is_ended()
{
    // Output that is not JSON is enough to bring in the fallback; no failed exit is needed.
    m_fakes->script(u"ffprobe"_s, u"[always]\nout not json\n"_s);
    m_fakes->script(u"ffmpeg"_s, u"[always]\nerr   Duration: 00:00:01.00\nhang\n"_s);
    QElapsedTimer clock;
    clock.start();
    // The duration printed before the hang is thrown away: an ffmpeg that had to be ended gives no
    // result, not a partial one.
    QVERIFY(!probe_and_wait(media()));
    QVERIFY(clock.elapsed() >= 29000);
    const QList<FakeCall> calls = m_fakes->calls(u"ffmpeg"_s);
    QCOMPARE(calls.size(), 1);
    QVERIFY(!process_alive(calls[0].pid));
    QVERIFY(process_reaped(calls[0].pid)); // not a zombie either
}

void TestProbeFake::hanging_report_is_ended_and_the_fallback_answers()
{
    m_fakes->script(u"ffprobe"_s, u"[always]\nhang\n"_s);
    m_fakes->script(u"ffmpeg"_s, u"[always]\nerr   Duration: 00:00:04.00\nerr     Stream #0:0: Video: vp9, 320x240\n"_s);
    const std::optional<ProbeResult> result = probe_and_wait(media(), 3000);
    QVERIFY(result);
    QCOMPARE(result->duration, 4.0);
    QCOMPARE(result->width, 320);
    const QList<FakeCall> report = m_fakes->calls(u"ffprobe"_s);
    QCOMPARE(report.size(), 1);
    // The answer may come before the ended ffprobe has been collected, so this waits up to 20
    // seconds instead of checking once.
    QTRY_VERIFY_WITH_TIMEOUT(process_reaped(report[0].pid), 20000);
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).size(), 1);
}

QTEST_GUILESS_MAIN(TestProbeFake)
#include "tst_probe_fake.moc"
