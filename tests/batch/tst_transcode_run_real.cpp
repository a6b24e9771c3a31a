#include "fake_tools.h"
#include "platform/file_times.h"
#include "media_clips.h"
#include "probe_wait.h"
#include "real_batch.h"
#include "run/transcode_run.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

// Tiny clips planned and run with the real ffmpeg beside the program: several at once, pause and cancel.
class TestTranscodeRunReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void one_or_two_at_once_give_the_same_outputs();
    void pause_holds_a_real_encoder_and_cancel_ends_it();
    void closing_mid_run_leaves_a_partial_that_plays();

private:
    BatchResult run_at_once(int children, const QString &outFolder);

    QTemporaryDir m_dir;
    QStringList m_sources;
};

void TestTranscodeRunReal::initTestCase()
{
    for (const QString &name : {u"a.mp4"_s, u"b 空格.avi"_s, u"我的 视频/家庭 聚会.mkv"_s, u"d.mov"_s}) {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(make_clip(path, 320, 240, 1.0 + 0.5 * double(m_sources.size())));
        m_sources << path;
    }
}

BatchResult TestTranscodeRunReal::run_at_once(int children, const QString &outFolder)
{
    PlanInputs inputs = probed_inputs(
        m_sources, RunRequest{PresetChoice{PresetKey::Hd, std::nullopt}, m_dir.filePath(outFolder), false});
    inputs.machine = MachineResources{children == 1 ? 1 : children * 2, 0};
    return run_batch(inputs);
}

void TestTranscodeRunReal::one_or_two_at_once_give_the_same_outputs()
{
    const BatchResult one = run_at_once(1, u"one"_s);
    const BatchResult two = run_at_once(2, u"two"_s);
    QCOMPARE(one.mostAtOnce, 1);
    QCOMPARE(two.mostAtOnce, 2);
    for (const BatchResult &result : {one, two}) {
        QCOMPARE(result.messages, QStringList(4, u"完成"_s));
        QCOMPARE(result.summary, u"处理完成：成功 4 个"_s);
    }
    for (int i = 0; i < one.outputs.size(); ++i) {
        const ClipFacts a = probe_streams(one.outputs[i]);
        const ClipFacts b = probe_streams(two.outputs[i]);
        QVERIFY(a.ok && b.ok);
        QCOMPARE(a.video_codec, u"h264"_s);
        QCOMPARE(a.audio_codec, u"aac"_s);
        QCOMPARE(a.width, 320);
        QCOMPARE(b.video_codec, a.video_codec);
        QCOMPARE(b.audio_codec, a.audio_codec);
        QCOMPARE(b.width, a.width);
        QCOMPARE(b.height, a.height);
        QVERIFY(qAbs(b.duration - a.duration) < 0.05);
        const double sizeA = double(QFileInfo(one.outputs[i]).size());
        const double sizeB = double(QFileInfo(two.outputs[i]).size());
        QVERIFY2(qAbs(sizeB - sizeA) <= 0.03 * sizeA, qPrintable(u"%1 against %2 bytes"_s.arg(sizeB).arg(sizeA)));
    }
}

void TestTranscodeRunReal::pause_holds_a_real_encoder_and_cancel_ends_it()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"long.mp4"_s);
    QVERIFY(make_clip(clip, 1920, 1080, 20.0));
    const PlanInputs inputs = probed_inputs({clip}, RunRequest{PresetChoice{}, dir.filePath(u"out"_s), false});
    NativeFileSystem disk;
    const Result<RunPlan> plan = make_run_plan(inputs, disk, native_path_flavor());
    QVERIFY(plan);

    TranscodeRun run(*plan);
    int progress = 0;
    QString message;
    bool finished = false;
    connect(&run, &TranscodeRun::progress_changed, this, [&progress] { ++progress; });
    connect(&run, &TranscodeRun::item_finished, this, [&message](const ItemEnd &end) { message = status_cell(end.state).text; });
    connect(&run, &TranscodeRun::finished, this, [&finished] { finished = true; });
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(progress > 0, 60000);
    const qint64 pid = run.child_process_ids().value(0);
    QVERIFY(pid != 0);

    run.pause();
    QTRY_COMPARE_WITH_TIMEOUT(process_state(pid), 'T', 20000);
    // Threads stop at their next step into the system: a moment to settle.
    QTest::qWait(500);
    const int seen = progress;
    const qint64 cpu = process_cpu_ms(pid);
    QTest::qWait(1500);
    // An encoder at work uses more than the wall time on two cores; a suspended one
    // stands still but for the odd tick of bookkeeping.
    const qint64 whilePaused = process_cpu_ms(pid) - cpu;
    QVERIFY2(whilePaused <= 150, qPrintable(u"%1 ms of processor time while paused"_s.arg(whilePaused)));
    QCOMPARE(progress, seen);

    run.resume();
    QTRY_VERIFY_WITH_TIMEOUT(process_cpu_ms(pid) > cpu, 20000);
    run.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    QCOMPARE(message, u"已取消"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!process_alive(pid), 20000);
}


void TestTranscodeRunReal::closing_mid_run_leaves_a_partial_that_plays()
{
#ifdef Q_OS_WIN
    QSKIP("On Windows a cancel, and so a close, ends ffmpeg outright.");
#endif
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"long.mp4"_s);
    QVERIFY(make_clip(clip, 640, 360, 20.0));
    const PlanInputs inputs = probed_inputs({clip}, RunRequest{PresetChoice{}, dir.filePath(u"out"_s), false});
    NativeFileSystem disk;
    const Result<RunPlan> plan = make_run_plan(inputs, disk, native_path_flavor());
    QVERIFY(plan);
    auto run = std::make_unique<TranscodeRun>(*plan);
    double reached = 0;
    connect(run.get(), &TranscodeRun::progress_changed, this, [&reached](ItemId, double pct) { reached = pct; });
    run->start();
    QTRY_VERIFY_WITH_TIMEOUT(reached >= 10, 60000);
    const qint64 pid = run->child_process_ids().value(0);
    // As the window does on closing: the run goes, and takes its children with it.
    run.reset();
    QVERIFY(!process_alive(pid));
    const QString partial = plan->items[0].plannedPath + u".part"_s;
    QVERIFY(QFileInfo::exists(partial));
    const ClipFacts facts = probe_streams(partial);
    QVERIFY2(facts.ok && facts.video_codec == u"h264"_s && facts.duration > 1.0, qPrintable(QString::number(facts.duration)));
}

QTEST_GUILESS_MAIN(TestTranscodeRunReal)
#include "tst_transcode_run_real.moc"
