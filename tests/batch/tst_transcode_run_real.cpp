/*
 * Makes short clips with ffmpeg, transcodes them for real and checks messages, streams, durations
 * and decoding of what comes out. Some tests hand clips to run_batch and judge its BatchResult;
 * the cancel and close tests build a RunPlan and drive a TranscodeRun themselves, so that they can
 * stop it midway. The clips made in initTestCase are shared, so each run writes to its own folder
 * under m_dir. m_finishing is shared too: it takes over a stopped run's child, and
 * verify_partial_plays waits until it is idle before reading the partial.
 */
#include "fake_tools.h"
#include "platform/file_times.h"
#include "media_clips.h"
#include "probe_wait.h"
#include "real_batch.h"
#include "run/finishing_children.h"
#include "run/transcode_run.h"

#include <QDir>
#include <QElapsedTimer>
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
    void a_cancel_keeps_a_partial_that_plays_data();
    void a_cancel_keeps_a_partial_that_plays();
    void closing_mid_run_leaves_a_partial_that_plays();
    void the_smallest_picture_is_the_encoders();
    void a_cover_is_held_as_long_as_its_sound();
    void a_photo_is_not_a_video_data();
    void a_photo_is_not_a_video();

private:
    BatchResult run_at_once(int children, const QString &outFolder);
    // The default preset's plan for the long 1080p clip, into `outFolder`.
    std::optional<RunPlan> plan_long_encode(const QString &outFolder);
    // The stopped child of `plan`'s item finishes within its limit, and leaves a partial
    // that ffprobe reads and ffmpeg decodes without an error.
    void verify_partial_plays(const RunPlan &plan, qint64 pid);

    // Members are destroyed in reverse order, so m_finishing goes before this folder and the files
    // in it are removed.
    QTemporaryDir m_dir;
    // Filled once by initTestCase and only read afterwards.
    QStringList m_sources;
    QString m_long; // 20 s of 1080p, long enough to be stopped midway
    // Has to outlive each run given to it, as a child may still be writing its file here after its
    // run has ended or been destroyed.
    FinishingChildren m_finishing;
};

void TestTranscodeRunReal::initTestCase()
{
    // The names cover four containers, spaces, Chinese characters and a subfolder, so such paths
    // pass through planning and the ffmpeg command line.
    for (const QString &name : {u"a.mp4"_s, u"b 空格.avi"_s, u"我的 视频/家庭 聚会.mkv"_s, u"d.mov"_s}) {
        const QString path = m_dir.filePath(name);
        // The third name lies in a subfolder that doesn't exist yet; for the others mkpath finds
        // m_dir there and succeeds.
        QDir().mkpath(QFileInfo(path).path());
        // The list grows by one each round, so the clips last 1.0, 1.5, 2.0 and 2.5 seconds.
        QVERIFY(make_clip(path, 320, 240, 1.0 + 0.5 * double(m_sources.size())));
        m_sources << path;
    }
    m_long = m_dir.filePath(u"long.mp4"_s);
    QVERIFY(make_clip(m_long, 1920, 1080, 20.0));
}

BatchResult TestTranscodeRunReal::run_at_once(int children, const QString &outFolder)
{
    // One child is asked for with a first value of 1, two with 2 * 2 = 4. The caller checks
    // mostAtOnce to see that this really gave the wanted number.
    return run_batch(m_sources, RunRequest{PresetChoice{PresetKey::Hd, std::nullopt}, m_dir.filePath(outFolder), false},
                     MachineResources{children == 1 ? 1 : children * 2, 0});
}

void TestTranscodeRunReal::one_or_two_at_once_give_the_same_outputs()
{
    const BatchResult one = run_at_once(1, u"one"_s);
    const BatchResult two = run_at_once(2, u"two"_s);
    // Without these two checks the comparison below could pass on two batches that both ran one
    // file at a time.
    QCOMPARE(one.mostAtOnce, 1);
    QCOMPARE(two.mostAtOnce, 2);
    for (const BatchResult &result : {one, two}) {
        // The 4 here and in the summary is the number of clips in initTestCase; a clip added there
        // changes both.
        QCOMPARE(result.messages, QStringList(4, u"完成"_s));
        QCOMPARE(result.summary, u"处理完成：成功 4 个"_s);
    }
    for (int i = 0; i < one.outputs.size(); ++i) {
        const ClipFacts a = probe_streams(one.outputs[i]);
        const ClipFacts b = probe_streams(two.outputs[i]);
        QVERIFY(a.ok && b.ok);
        QCOMPARE(a.video_codec, u"h264"_s);
        QCOMPARE(a.audio_codec, u"aac"_s);
        // The sources are 320 wide, so the HD preset must not enlarge them.
        QCOMPARE(a.width, 320);
        QCOMPARE(b.video_codec, a.video_codec);
        QCOMPARE(b.audio_codec, a.audio_codec);
        QCOMPARE(b.width, a.width);
        QCOMPARE(b.height, a.height);
        QVERIFY(qAbs(b.duration - a.duration) < 0.05);
        const double sizeA = double(QFileInfo(one.outputs[i]).size());
        const double sizeB = double(QFileInfo(two.outputs[i]).size());
        // The sizes may differ by 3 percent of the first: for 100000 bytes, up to 3000 either way.
        QVERIFY2(qAbs(sizeB - sizeA) <= 0.03 * sizeA, qPrintable(u"%1 against %2 bytes"_s.arg(sizeB).arg(sizeA)));
    }
}

std::optional<RunPlan> TestTranscodeRunReal::plan_long_encode(const QString &outFolder)
{
    const PlanInputs inputs = probed_inputs({m_long}, RunRequest{PresetChoice{}, m_dir.filePath(outFolder), false});
    NativeFileSystem disk;
    RunPlan plan = make_run_plan(inputs, disk, native_path_flavor());
    // TranscodeRun is started directly on this plan, so the folder is made here. QVERIFY can't be
    // used in a function that returns a value; nullopt carries the failure to the caller's
    // QVERIFY(plan).
    if (!make_output_folder(disk, plan.root))
        return std::nullopt;
    return plan;
}

void TestTranscodeRunReal::verify_partial_plays(const RunPlan &plan, qint64 pid)
{
    // However long the child takes to finish its file, it is gone by its limit.
    QTRY_VERIFY_WITH_TIMEOUT(m_finishing.idle(), FinishingChildren::FinishLimitMs + 20000);
    // The process itself has to be gone too, not just dropped from m_finishing; the file is
    // complete only then.
    QVERIFY(!process_alive(pid));
    // The plan holds the one long clip, so its item is at index 0. The stopped output stays under
    // the planned name with .part added.
    const QString partial = plan.items[0].plannedPath + u".part"_s;
    QVERIFY(QFileInfo::exists(partial));
    const ClipFacts facts = probe_streams(partial);
    // Callers stop the run at 5 percent or later, about 1 s of the 20 s clip, so a usable partial
    // holds more than half a second.
    QVERIFY2(facts.ok && facts.video_codec == u"h264"_s && facts.duration > 0.5,
             qPrintable(QString::number(facts.duration)));
    QCOMPARE(decode_errors(partial), QString());
}

void TestTranscodeRunReal::a_cancel_keeps_a_partial_that_plays_data()
{
    // The row's tag also names the output folder, so the two rows never share a partial.
    QTest::addColumn<bool>("paused");
    QTest::newRow("converting") << false;
    QTest::newRow("paused") << true;
}

void TestTranscodeRunReal::a_cancel_keeps_a_partial_that_plays()
{
    QFETCH(bool, paused);
    const std::optional<RunPlan> plan = plan_long_encode(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(plan);
    TranscodeRun run(*plan, m_finishing);
    double reached = 0;
    int progress = 0;
    QString message;
    bool finished = false;
    // The signals are counted as well as their value kept, so that one repeating the same
    // percentage during a pause would still show.
    connect(&run, &TranscodeRun::progress_changed, this, [&](ItemId, double pct) {
        reached = pct;
        ++progress;
    });
    connect(&run, &TranscodeRun::item_finished, this, [&message](const ItemEnd &end) { message = status_cell(end.state).text; });
    connect(&run, &TranscodeRun::finished, this, [&finished] { finished = true; });
    run.start();
    // Waits until the encoder has really written something; a cancel before that would leave
    // nothing to play. The wait also runs the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(reached >= 5, 60000);
    // Taken while the child is running, since it is needed after the run has ended. An empty list
    // gives 0, which the next check rejects.
    const qint64 pid = run.child_process_ids().value(0);
    QVERIFY(pid != 0);

    if (paused) {
        run.pause();
        // T is the state letter of a stopped process. It is polled, as the stop need not show the
        // moment pause() returns.
        QTRY_COMPARE_WITH_TIMEOUT(process_state(pid), 'T', 20000);
        // Threads stop at their next step into the system: a moment to settle.
        QTest::qWait(500);
        // Both starting values are read after the settling wait, so work and progress from before
        // the stop don't count against the pause.
        const int seen = progress;
        const qint64 cpu = process_cpu_ms(pid);
        QTest::qWait(1500);
        // An encoder at work uses more than the wall time on two cores; a suspended one
        // stands still but for the odd tick of bookkeeping.
        const qint64 whilePaused = process_cpu_ms(pid) - cpu;
        // 150 ms over a 1500 ms wait is a tenth of one core; a single busy thread would use about
        // 1500.
        QVERIFY2(whilePaused <= 150, qPrintable(u"%1 ms of processor time while paused"_s.arg(whilePaused)));
        QCOMPARE(progress, seen);
    }

    QElapsedTimer clock;
    clock.start();
    // In the paused row the child is still suspended here and the test doesn't resume it, yet it
    // must finish its file all the same.
    run.cancel();
    // The row and the run end at once; the child finishes its file after them.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    // Checked as soon as finished is seen, so item_finished must have been emitted by then.
    QCOMPARE(message, u"已取消"_s);
    qInfo("the run ended %lld ms after the cancel", clock.elapsed());
    verify_partial_plays(*plan, pid);
    qInfo("the child ended within %lld ms of the cancel", clock.elapsed());
}

void TestTranscodeRunReal::closing_mid_run_leaves_a_partial_that_plays()
{
    const std::optional<RunPlan> plan = plan_long_encode(u"closed"_s);
    QVERIFY(plan);
    // Held by pointer so that the test can destroy it at a chosen moment, without a cancel first.
    auto run = std::make_unique<TranscodeRun>(*plan, m_finishing);
    double reached = 0;
    connect(run.get(), &TranscodeRun::progress_changed, this, [&reached](ItemId, double pct) { reached = pct; });
    run->start();
    QTRY_VERIFY_WITH_TIMEOUT(reached >= 5, 60000);
    const qint64 pid = run->child_process_ids().value(0);
    QVERIFY(pid != 0);
    // As the window does on closing: the run goes at once, its child handed over to
    // finish its file rather than waited for.
    QElapsedTimer clock;
    clock.start();
    run.reset();
    // No event loop runs between the reset and this check, so the handover must happen within the
    // destructor.
    QVERIFY(!m_finishing.idle());
    verify_partial_plays(*plan, pid);
    qInfo("the child ended within %lld ms of the close", clock.elapsed());
}

void TestTranscodeRunReal::the_smallest_picture_is_the_encoders()
{
    // MPEG-4 Part 2 makes the clip: the bundled OpenH264 would refuse it.
    const QString clip = m_dir.filePath(u"tiny.mkv"_s);
    QVERIFY(make_clip(clip, 10, 12, 1.0, {u"-c:v"_s, u"mpeg4"_s}));
    // Probed only to learn which encoder is in use, since the expected result depends on it;
    // run_batch gets the same request.
    const PlanInputs inputs = probed_inputs({clip}, RunRequest{PresetChoice{}, m_dir.filePath(u"tiny"_s), false});
    const BatchResult result = run_batch({clip}, inputs.request);
    // Both 10 and 12 are under 16, so this encoder must give the message about size; any other
    // must keep 10 by 12 exactly.
    if (inputs.engine.encoder.name == u"libopenh264"_s) {
        QCOMPARE(result.messages, QStringList{u"转码失败: 画面太小：宽或高不到 16 像素，转码引擎无法处理。"_s});
        return;
    }
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    const ClipFacts facts = probe_streams(result.outputs[0]);
    QCOMPARE(facts.video_codec, u"h264"_s);
    QCOMPARE(facts.width, 10);
    QCOMPARE(facts.height, 12);
    QCOMPARE(decode_errors(result.outputs[0]), QString());
}

void TestTranscodeRunReal::a_cover_is_held_as_long_as_its_sound()
{
    // A talk or a song: one H.264 frame beside 90 s of AAC.
    const QString cover = m_dir.filePath(u"cover.mp4"_s);
    QVERIFY(make_clip(cover, 320, 240, 1.0, {u"-frames:v"_s, u"1"_s}));
    const QString song = m_dir.filePath(u"讲座.mp4"_s);
    // The video is copied from the cover, so it stays a single frame, while the sine tone makes
    // the sound 90 s long.
    QVERIFY(run_ffmpeg({u"-i"_s, cover, u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=90"_s, u"-map"_s, u"0:v"_s,
                        u"-map"_s, u"1:a"_s, u"-c:v"_s, u"copy"_s, u"-c:a"_s, u"aac"_s, song}));
    const BatchResult result =
        run_batch({song}, RunRequest{PresetChoice{}, m_dir.filePath(u"held"_s), false});
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    const QJsonObject report = probe_entries(result.outputs[0], u"stream=codec_type,duration"_s);
    QMap<QString, double> lengths;
    // ffprobe writes durations as JSON strings, hence the step through toString. A stream without
    // one counts as 0 and fails the checks below.
    for (const QJsonValue &stream : report.value(u"streams"_s).toArray())
        lengths[stream[u"codec_type"_s].toString()] = stream[u"duration"_s].toString().toDouble();
    QVERIFY2(qAbs(lengths.value(u"video"_s) - 90.0) < 1.0, qPrintable(QString::number(lengths.value(u"video"_s))));
    QVERIFY2(qAbs(lengths.value(u"video"_s) - lengths.value(u"audio"_s)) < 1.0,
             qPrintable(QString::number(lengths.value(u"audio"_s))));
}

void TestTranscodeRunReal::a_photo_is_not_a_video_data()
{
    // The first three columns are fetched by name; message is read by QTEST at the end of the
    // test.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("message");
    QTest::newRow("a JPEG named .mp4") << u"照片.mp4"_s << u"mjpeg"_s << false
                                       << u"转码失败: 这是一张 JPEG 图片，不是视频。"_s;
    // Copying needs no encoder, so this row shows that the refusal doesn't depend on encoding.
    QTest::newRow("a PNG named .mov, copied") << u"截图.mov"_s << u"png"_s << true
                                              << u"转码失败: 这是一张 PNG 图片，不是视频。"_s;
}

void TestTranscodeRunReal::a_photo_is_not_a_video()
{
    QFETCH(QString, name);
    QFETCH(QString, codec);
    QFETCH(bool, copy);
    const QString photo = m_dir.filePath(name);
    // The image2 format is forced; otherwise ffmpeg would choose a video container from the .mp4
    // or .mov ending, and the file would not be a bare picture.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=640x480"_s, u"-frames:v"_s, u"1"_s, u"-c:v"_s,
                        codec, u"-f"_s, u"image2"_s, photo}));
    const QString out = m_dir.filePath(u"photos "_s + QString::fromLatin1(QTest::currentDataTag()));
    const PresetChoice choice = copy ? copy_into(Container::Mkv) : PresetChoice{};
    const BatchResult result = run_batch({photo}, RunRequest{choice, out, false});
    // value(0) gives an empty string when there is no message, so the test fails here instead of
    // reading past the list.
    QTEST(result.messages.value(0), "message");
    // Refused before any child: nothing was written.
    QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestTranscodeRunReal)
#include "tst_transcode_run_real.moc"
