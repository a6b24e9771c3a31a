#include "media_clips.h"
#include "probe_wait.h"
#include "run_plan.h"
#include "transcode_run.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Three tiny clips planned and run with the real ffmpeg beside the program.
class TestTranscodeRunReal : public QObject
{
    Q_OBJECT

private slots:
    void batch_of_three();
};

void TestTranscodeRunReal::batch_of_three()
{
    QTemporaryDir dir;
    PlanInputs inputs;
    const QStringList names{u"a.mp4"_s, u"b 空格.avi"_s, u"c.mkv"_s};
    for (const QString &name : names) {
        BatchItem item;
        item.path = dir.filePath(name);
        item.name = name;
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

QTEST_GUILESS_MAIN(TestTranscodeRunReal)
#include "tst_transcode_run_real.moc"
