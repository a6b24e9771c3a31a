#include "fake_tools.h"
#include "media_clips.h"
#include "probe_wait.h"
#include "run_plan.h"
#include "transcode_run.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Three tiny clips planned and run with the real ffmpeg beside the program.
class TestTranscodeRunReal : public QObject
{
    Q_OBJECT

private slots:
    void batch_of_three();
    void pause_holds_a_real_encoder_and_cancel_ends_it();
};

void TestTranscodeRunReal::batch_of_three()
{
    QTemporaryDir dir;
    PlanInputs inputs;
    const QStringList names{u"a.mp4"_s, u"b 空格.avi"_s, u"我的 视频/家庭 聚会.mkv"_s};
    for (const QString &name : names) {
        BatchItem item;
        item.path = dir.filePath(name);
        item.name = name.section(u'/', -1);
        QDir().mkpath(QFileInfo(item.path).path());
        QVERIFY(make_clip(item.path, 320, 240, 1.0));
        const std::optional<ProbeResult> probed = probe_and_wait(item.path);
        QVERIFY(probed);
        item.duration = probed->duration;
        item.streams = probed->streams;
        inputs.items << item;
        inputs.ids << quint64(inputs.ids.size());
    }
    inputs.request = RunRequest{PresetChoice{PresetKey::Hd, std::nullopt}, dir.filePath(u"out"_s), false};
    inputs.tools = locate_tools();
    inputs.engine = detect_engine_and_wait(inputs.tools.ffmpeg);
    NativeFileSystem disk;
    QString error;
    const std::optional<RunPlan> plan = make_run_plan(inputs, disk, native_path_flavor(), &error);
    QVERIFY2(plan, qPrintable(error));
    QStringList outputs;
    for (const RunItem &item : plan->items)
        outputs << item.plannedPath;

    TranscodeRun run(*plan);
    QStringList messages;
    QString summary;
    connect(&run, &TranscodeRun::item_finished, this, [&messages](int, bool, const QString &msg) { messages << msg; });
    connect(&run, &TranscodeRun::finished, this, [&summary](bool, const QString &text) { summary = text; });
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(!summary.isEmpty(), 120000);

    QCOMPARE(messages, (QStringList{u"完成"_s, u"完成"_s, u"完成"_s}));
    QCOMPARE(summary, u"处理完成：成功 3 个"_s);
    for (const QString &output : outputs) {
        const ClipFacts facts = probe_streams(output);
        QVERIFY(facts.ok);
        QCOMPARE(facts.video_codec, u"h264"_s);
        QCOMPARE(facts.audio_codec, u"aac"_s);
        QCOMPARE(facts.width, 320);
    }
}

void TestTranscodeRunReal::pause_holds_a_real_encoder_and_cancel_ends_it()
{
    QTemporaryDir dir;
    BatchItem item;
    item.path = dir.filePath(u"long.mp4"_s);
    item.name = u"long.mp4"_s;
    QVERIFY(make_clip(item.path, 1920, 1080, 20.0));
    item.duration = 20.0;
    PlanInputs inputs{{item}, {1}, RunRequest{PresetChoice{}, dir.filePath(u"out"_s), false}, locate_tools(), {}, {}};
    inputs.engine = detect_engine_and_wait(inputs.tools.ffmpeg);
    NativeFileSystem disk;
    const std::optional<RunPlan> plan = make_run_plan(inputs, disk, native_path_flavor(), nullptr);
    QVERIFY(plan);

    TranscodeRun run(*plan);
    int progress = 0;
    QString message;
    bool finished = false;
    connect(&run, &TranscodeRun::progress_changed, this, [&progress] { ++progress; });
    connect(&run, &TranscodeRun::item_finished, this, [&message](int, bool, const QString &msg) { message = msg; });
    connect(&run, &TranscodeRun::finished, this, [&finished] { finished = true; });
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(progress > 0, 60000);
    const qint64 pid = run.child_process_id();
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

QTEST_GUILESS_MAIN(TestTranscodeRunReal)
#include "tst_transcode_run_real.moc"
