/*
 * Checks that a probe turns to ffmpeg when locate_tools finds no ffprobe, and reads length and
 * frame size from its text.
 */
#include "fake_tools.h"
#include "probe_wait.h"
#include "tools/tools.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Only a fake ffmpeg sits beside the program.
class TestProbeFfmpegOnly : public QObject
{
    Q_OBJECT

private slots:
    void missing_ffprobe_falls_back_to_ffmpeg();
};

void TestProbeFfmpegOnly::missing_ffprobe_falls_back_to_ffmpeg()
{
    FakeTools fakes;
    fakes.script(u"ffmpeg"_s, u"[always]\nerr   Duration: 00:00:02.50, bitrate: N/A\nerr   Stream #0:0: Video: mpeg4, 176x144\n"_s);
    // Guards the setup: with an ffprobe present, the test would no longer show what it is for.
    QVERIFY(locate_tools().ffprobe.isEmpty());
    // The path names no existing file, so the size stays 0.
    const std::optional<ProbeResult> result = probe_and_wait(u"/nonexistent/clip.3gp"_s);
    QVERIFY(result);
    QCOMPARE(result->duration, 2.5);
    QCOMPARE(result->width, 176);
    QCOMPARE(result->height, 144);
    QCOMPARE(result->size, 0);
    QCOMPARE(fakes.calls(u"ffmpeg"_s).size(), 1);
}

QTEST_GUILESS_MAIN(TestProbeFfmpegOnly)
#include "tst_probe_ffmpeg_only.moc"
