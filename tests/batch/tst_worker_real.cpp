/*
 * Transcodes three one-second clips in a single TranscodeWorker batch and checks the messages, the
 * summary and the streams of each output. The worker emits from its own thread, so the test must
 * keep its event loop running until the summary arrives, then wait for the thread to end before it
 * probes the files.
 */
#include "media_clips.h"
#include "presets.h"
#include "transcode_worker.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Three tiny clips through the worker with the real ffmpeg beside the program.
class TestWorkerReal : public QObject
{
    Q_OBJECT

private slots:
    void batch_of_three();
};

void TestWorkerReal::batch_of_three()
{
    QTemporaryDir dir;
    QList<BatchItem> items;
    QStringList outputs;
    const QStringList names{u"a.mp4"_s, u"b 空格.avi"_s, u"c.mkv"_s};
    for (const QString &name : names) {
        BatchItem item;
        item.path = dir.filePath(name);
        item.name = name;
        // Set by hand to the length given to make_clip below; nothing probes the clip here.
        item.duration = 1.0;
        QVERIFY(make_clip(item.path, 320, 240, 1.0));
        items << item;
        // Outputs match items by index. The name is cut at its first dot: b 空格.avi becomes b
        // 空格_转码.mp4.
        outputs << dir.filePath(name.section(u'.', 0, 0) + u"_转码.mp4"_s);
    }
    const PresetChoice choice{PresetKey::Hd, std::nullopt};
    // Items and choice are captured by copy, so the callback doesn't refer to the test's locals.
    TranscodeWorker worker(items, outputs, [items, choice](int idx, const QString &output, QString *error) {
        return build_ffmpeg_args(items[idx].path, output, choice, error);
    });
    // Signals come from the worker thread; a receiver here gets them queued.
    QObject receiver;
    QStringList messages;
    QString summary;
    connect(&worker, &TranscodeWorker::sig_file_done, &receiver,
            [&messages](int, bool, const QString &msg) { messages << msg; });
    connect(&worker, &TranscodeWorker::sig_all_done, &receiver,
            [&summary](bool, const QString &text) { summary = text; });
    worker.start();
    // The summary text doubles as the end signal; this wait delivers the queued signals that fill
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(!summary.isEmpty(), 120000);
    // The last signal can arrive before the thread has ended, and the worker must not be destroyed
    // while it runs.
    QVERIFY(worker.wait(5000));

    QCOMPARE(messages, (QStringList{u"完成"_s, u"完成"_s, u"完成"_s}));
    QCOMPARE(summary, u"处理完成：成功 3 个"_s);
    for (const QString &output : outputs) {
        const StreamFacts facts = probe_streams(output);
        QVERIFY(facts.ok);
        QCOMPARE(facts.video_codec, u"h264"_s);
        QCOMPARE(facts.audio_codec, u"aac"_s);
        QCOMPARE(facts.width, 320);
    }
}

QTEST_GUILESS_MAIN(TestWorkerReal)
#include "tst_worker_real.moc"
