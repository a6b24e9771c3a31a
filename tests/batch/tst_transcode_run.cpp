/*
 * Drives a TranscodeRun from plan to summary against fake ffmpeg and ffprobe programs that act out
 * a script for each test. start() builds a plan of numbered items, creates the run and attaches a
 * SignalLog, which turns the signals into short texts that the tests compare in order. Capacity,
 * needs and expected output are members that must be set before start(). Children that a run stops
 * pass to FinishingChildren, so a finished run does not mean ended processes. Tests therefore wait
 * on the log first and on the children or files afterwards.
 */
#include "batch_types.h"
#include "fake_tools.h"
#include "run/finishing_children.h"
#include "run/transcode_run.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Given to an item as its refusal and expected back, word for word, in its status text.
const QString EngineMissing = u"未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）"_s;

// Records the worker's signals, delivered queued to the test thread, as short texts.
class SignalLog : public QObject
{
public:
    // Each text is a word, a number and the rest, separated by spaces. of_item() and percentages()
    // take the texts apart again by that layout, so a change to it must reach them too.
    QStringList events;
    bool finished = false;

    // The whole results, for what the texts leave out, such as the command, the exit status and
    // the error lines.
    QList<ItemEnd> ends;

    // Must be called before the run starts, or its first signals are lost. A second run may be
    // attached to the same log; its events are added after those already there.
    void attach(TranscodeRun *worker)
    {
        connect(worker, &TranscodeRun::item_started, this,
                [this](ItemId id, const QString &name) { events << u"current %1 %2"_s.arg(id).arg(name); });
        // A double is written without trailing zeros, so 25.0 percent reads "progress 0 25".
        connect(worker, &TranscodeRun::progress_changed, this,
                [this](ItemId id, double pct) { events << u"progress %1 %2"_s.arg(id).arg(pct); });
        connect(worker, &TranscodeRun::item_finished, this, [this](const ItemEnd &end) {
            events << u"file %1 %2 %3"_s.arg(end.id).arg(end.state.phase == ItemPhase::Done ? 1 : 0).arg(status_cell(end.state).text);
            ends << end;
        });
        connect(worker, &TranscodeRun::overall_progress_changed, this,
                [this](int percent) { events << u"overall %1"_s.arg(percent); });
        connect(worker, &TranscodeRun::finished, this, [this](bool cancelled, const QString &summary) {
            events << u"all %1 %2"_s.arg(cancelled ? 1 : 0).arg(summary);
            finished = true;
        });
    }

    // The details of the items that failed, in the order they ended.
    QList<ItemEnd> failures() const
    {
        QList<ItemEnd> failed;
        for (const ItemEnd &end : ends) {
            // A cancelled item is counted here as well, since its phase is not Done either.
            if (end.state.phase != ItemPhase::Done)
                failed << end;
        }
        return failed;
    }

    QStringList of_item(int idx) const
    {
        QStringList result;
        for (const QString &event : events) {
            // The second field of "overall 12" is a percentage and that of "all 0" the cancelled
            // flag. Without the two exclusions they would pass for events of item 12 and item 0.
            if (event.section(u' ', 1, 1) == QString::number(idx) && !event.startsWith("overall"_L1)
                && !event.startsWith("all"_L1))
                result << event;
        }
        return result;
    }

    QList<double> percentages(int idx) const
    {
        QList<double> result;
        for (const QString &event : events) {
            // The space after the number keeps item 1 from matching the events of item 10.
            if (event.startsWith(u"progress %1 "_s.arg(idx)))
                result << event.section(u' ', 2).toDouble();
        }
        return result;
    }
};

QString progress_lines(int count, qint64 stepUs, int sleepMs)
{
    // Writes a script for the fake: the times rise by stepUs, and each step puts out two lines and
    // then sleeps, which leaves a test time to step in.
    QString script;
    for (int i = 1; i <= count; ++i)
        script += u"out out_time_us=%1\nout progress=continue\nsleep %2\n"_s.arg(stepUs * i).arg(sleepMs);
    return script;
}

// The progress steps among the first `lines` lines of progress_lines(): a step is its
// time line, then its progress line.
qsizetype steps_in(int lines)
{
    // The time line alone already yields a percentage, so an odd count rounds up: 1 line is one
    // step, 2 lines are still one, 3 are two.
    return (lines + 1) / 2;
}

} // namespace

class TestTranscodeRun : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and around every row of a
    // table, so no row sees the files or the log of another.
    void init();
    void cleanup();
    void signal_sequence_and_percentages();
    void failures_carry_their_messages();
    void a_full_disk_starts_nothing_more_on_it();
    void megabyte_of_stderr_before_progress();
    void program_that_cannot_start();
    void empty_list();
    void cancel_during_an_item_data();
    void cancel_during_an_item();
    void cancel_while_holding_between_items();
    void cancel_while_suspended();
    void an_output_without_its_picture_fails_and_stays();
    void partials_without_media_are_removed_data();
    void partials_without_media_are_removed();
    void dolby_brand_is_dropped_from_an_h264_output();
    void pause_stops_the_child_and_resume_goes_on();
    void pause_between_items_starts_nothing();
    void child_ignoring_cancel_is_ended();
    void pause_after_cancel_does_not_hold_up_the_stop();
    void failure_details_keep_the_tail_of_standard_error();
    void a_temporary_name_that_cannot_be_made_is_explained();
    void a_folder_turned_into_a_link_out_of_the_root_is_refused();
    void name_just_under_the_limit_converts();
    void output_takes_the_next_name_when_its_own_was_taken();
    void two_at_once_each_with_its_own_progress();
    void pause_and_resume_hold_and_release_every_child();
    void cancel_ends_every_running_child();
    void a_failure_leaves_the_other_running_and_the_batch_going();
    void large_items_wait_for_room_data();
    void large_items_wait_for_room();

private:
    // A duration that is negative or not given leaves the item without a probe result, and
    // argsFail holds the indexes of items refused before they run. With run false the caller
    // starts the run itself, after pausing it, placing files or changing the plan.
    TranscodeRun *start(int count, const QList<double> &durations = {}, QSet<int> argsFail = {}, bool run = true,
                        const QString &namePrefix = u"item"_s);

    std::unique_ptr<FakeTools> m_fakes;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FinishingChildren> m_finishing; // takes over what the run stops
    std::unique_ptr<TranscodeRun> m_worker;
    std::unique_ptr<SignalLog> m_log;
    // The planned paths by item index. A test that changes the plan afterwards does not change
    // these.
    QStringList m_outputs;
    RunCapacity m_capacity; // of the next run started
    QList<TaskNeeds> m_needs; // of its items, where given
    ExpectedOutput m_expected; // of every output
};

void TestTranscodeRun::init()
{
    m_fakes = std::make_unique<FakeTools>();
    // Every finished output is probed before it takes its name: a whole one, here.
    m_fakes->script(u"ffprobe"_s, u"[always]\nout {\"format\":{\"duration\":\"3600.0\"}}\n"_s);
    // Replacing the directory removes the previous test's one with its files, which cleanup()
    // leaves in place.
    m_dir = std::make_unique<QTemporaryDir>();
    m_log = std::make_unique<SignalLog>();
    m_finishing = std::make_unique<FinishingChildren>();
    // These settings outlive a test, so they go back to their defaults here; otherwise the two
    // shares of one test would let the next run its items side by side.
    m_capacity = RunCapacity{};
    m_needs.clear();
    m_expected = {};
}

void TestTranscodeRun::cleanup()
{
    // The run goes first, because it refers to m_finishing and passes it the children still
    // running. The fakes go last, after everything that may still be using them.
    m_worker.reset();
    m_finishing.reset();
    m_log.reset();
    m_fakes.reset();
}

TranscodeRun *TestTranscodeRun::start(int count, const QList<double> &durations, QSet<int> argsFail, bool run,
                                      const QString &namePrefix)
{
    RunPlan plan;
    // Finds the fakes that init() installed, so m_fakes must exist by now.
    plan.tools = locate_tools();
    plan.settings = output_settings(PresetChoice{});
    // Outputs have to lie inside this folder; an item whose path leads out of it is refused.
    plan.root = m_dir->path();
    plan.capacity = m_capacity;
    m_outputs.clear();
    for (int i = 0; i < count; ++i) {
        const QString name = namePrefix + QString::number(i);
        RunItem item;
        // The source file is only named, never created; the fake does not read it.
        item.file = list_item(ItemId(i), m_dir->filePath(name + u".mov"_s));
        item.file.name = name;
        // Without a probe result the duration is unknown, and the item reports no percentage
        // before its end.
        if (i < durations.size() && durations[i] >= 0)
            item.file.probe = ProbeResult{durations[i], {}, {}, 0, {}, {}};
        item.plannedPath = m_dir->filePath(item.file.name + u"_转码.mp4"_s);
        // The item's name goes into the list so the fake's script can pick its section.
        if (argsFail.contains(i))
            item.refusal = ItemFailure{FailureCause::ArgsFailed, EngineMissing};
        else
            item.args = QStringList{u"-y"_s, u"-i"_s, item.file.name};
        // value() gives default needs when the list is shorter than the items, as it is in most
        // tests.
        item.needs = m_needs.value(i);
        item.expected = m_expected;
        m_outputs << item.plannedPath;
        plan.items << item;
    }
    // Takes the place of any earlier run. The run holds on to m_finishing, which must therefore
    // outlive it.
    m_worker = std::make_unique<TranscodeRun>(plan, *m_finishing);
    m_log->attach(m_worker.get());
    if (run)
        m_worker->start();
    return m_worker.get();
}

void TestTranscodeRun::signal_sequence_and_percentages()
{
    // Item 0 lasts 4 seconds: 1 and 2 seconds give 25 and 50. The negative, repeated, falling and
    // unreadable times give nothing, and 9 seconds are held at 99. Item 1 has no duration, so its
    // time is ignored and only its end counts.
    m_fakes->script(u"ffmpeg"_s, u"[when item0]\n"
                                 "out out_time_us=1000000\nout progress=continue\n"
                                 "out out_time_us=2000000\nout out_time_us=-5\nout out_time_us=2000000\n"
                                 "out out_time_us=1500000\nout out_time_us=abc\nout out_time_us=9000000\n"
                                 "out progress=end\ntouch-output\n"
                                 "[when item1]\nout out_time_us=1000000\noutraw progress=end\ntouch-output\n"_s);
    // Each of the two items is half of the whole, and the share is rounded down: 25, 50, 99 and
    // 100 percent of the first give 12, 25, 49 and 50. The second 100 for an item comes when it is
    // finished; it leaves the overall share as it was, so no further overall event follows.
    start(2, {4.0, -1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    // One item after another, the overall share following each item's progress.
    QCOMPARE(m_log->events, (QStringList{
                                u"current 0 item0"_s, u"progress 0 25"_s, u"overall 12"_s, u"progress 0 50"_s,
                                u"overall 25"_s, u"progress 0 99"_s, u"overall 49"_s, u"progress 0 100"_s,
                                u"overall 50"_s, u"progress 0 100"_s, u"file 0 1 完成"_s, u"current 1 item1"_s,
                                u"progress 1 100"_s, u"overall 100"_s, u"progress 1 100"_s, u"file 1 1 完成"_s,
                                u"all 0 处理完成：成功 2 个"_s}));
    const QList<FakeCall> calls = m_fakes->calls(u"ffmpeg"_s);
    // The run puts "-progress pipe:1" before the item's own arguments and the temporary name after
    // them; the plan holds neither.
    QCOMPARE(calls.size(), 2);
    // Written under a temporary name, and renamed once finished.
    QCOMPARE(calls[0].args, (QStringList{u"-progress"_s, u"pipe:1"_s, u"-y"_s, u"-i"_s, u"item0"_s,
                                         m_outputs[0] + u".part"_s}));
    QVERIFY(QFile::exists(m_outputs[0]));
    QVERIFY(!QFile::exists(m_outputs[0] + u".part"_s));
}

void TestTranscodeRun::failures_carry_their_messages()
{
    // 300 characters, longer than the 120 a status shows, so only the second part is expected in
    // the row.
    const QString longLine = QString(180, u'x') + QString(120, u'错');
    // Six endings: only blank errors, an overlong error, an exit with 0 but no output, a refusal,
    // a plain success without progress=end, and an exit with 0 after an error about the trailer.
    // Item 3 has no section because it is never run.
    m_fakes->script(u"ffmpeg"_s, u"[when item0]\nerr \nerr \t \nexit 1\n"
                                 "[when item1]\nerr frame=1\nerr %1\ntouch-output\nexit 1\n"
                                 "[when item2]\nout progress=end\n"
                                 "[when item4]\ntouch-output\n"
                                 // ffmpeg ends with 0 when it could not finish the file.
                                 "[when item5]\ntouch-output\nerr [matroska @ 0x55d0] Error writing trailer of "
                                 "x.mkv: Invalid argument\nout progress=end\n"_s.arg(longLine));
    start(6, {1, 1, 1, 1, 1, 1}, {3});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    // A failed item goes back to 0 percent before its end is reported, and blank error lines give
    // no message, which leaves the text for an unknown error.
    QCOMPARE(m_log->of_item(0).mid(1), (QStringList{u"progress 0 0"_s, u"file 0 0 转码失败: 未知错误"_s}));
    QCOMPARE(m_log->of_item(1).last(), u"file 1 0 转码失败: "_s + QString(120, u'错'));
    // Even an item that had already reached 100 goes back to 0 when no output was written.
    QCOMPARE(m_log->of_item(2).mid(1), (QStringList{u"progress 2 100"_s, u"progress 2 0"_s, u"file 2 0 转码失败: 未生成输出文件"_s}));
    // A refused item is announced and ended without any progress event, as no child ran whose
    // progress could be taken back.
    QCOMPARE(m_log->of_item(3), (QStringList{u"current 3 item3"_s, u"file 3 0 参数构建失败: "_s + EngineMissing}));
    QCOMPARE(m_log->of_item(4).last(), u"file 4 1 完成"_s);
    QCOMPARE(m_log->of_item(5).last(), u"file 5 0 转码失败: [matroska] Error writing trailer of x.mkv: Invalid argument"_s);
    QCOMPARE(m_log->events.last(), u"all 0 处理完成：成功 1 个，失败 5 个"_s);
    // Six items but five calls, because the refusal stands in for the command.
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).size(), 5);
    // The failed item's output stays where ffmpeg left it, under its temporary name; one
    // that nothing was written into is not left behind.
    QVERIFY(QFile::exists(m_outputs[1] + u".part"_s));
    QVERIFY(!QFile::exists(m_outputs[1]));
    QVERIFY(QFile::exists(m_outputs[5] + u".part"_s));
    QVERIFY(!QFile::exists(m_outputs[5]));
    QVERIFY(!QFile::exists(m_outputs[0] + u".part"_s));
    QVERIFY(!QFile::exists(m_outputs[2] + u".part"_s));
}

void TestTranscodeRun::a_full_disk_starts_nothing_more_on_it()
{
    // The section for the other items would succeed, so if one of them were started it would show
    // as done and the test would fail.
    m_fakes->script(u"ffmpeg"_s, u"[when item0]\ntouch-output\nerr av_interleaved_write_frame(): No space left on device\nexit 1\n"
                                 "[always]\ntouch-output\n"_s);
    start(3, {1, 1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    const QString full = u"转码失败: 磁盘空间已满：请清理输出文件夹所在的磁盘，或换一个输出文件夹后重试。"_s;
    // Items 1 and 2 get the sentence of the first without having run, and the single call below
    // proves that they did not.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_log->of_item(i).last(), u"file %1 0 "_s.arg(i) + full);
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).size(), 1);
    // The first one's partial stays, as every failure's does; the others wrote nothing.
    QVERIFY(QFile::exists(m_outputs[0] + u".part"_s));
    QVERIFY(!QFile::exists(m_outputs[1] + u".part"_s));
    // Items end in list order here, so index 1 is the first of those that were never started.
    QCOMPARE(m_log->failures().at(1).state.details.exitStatus, u"未运行"_s);
}

void TestTranscodeRun::megabyte_of_stderr_before_progress()
{
    // A megabyte is more than a pipe holds. If standard error were not read while waiting for
    // progress, the child would block on writing it and its progress would never come.
    m_fakes->script(u"ffmpeg"_s, u"[always]\nerrfill 1048576\nout out_time_us=500000\nout progress=end\ntouch-output\n"_s);
    start(1, {1.0});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    QCOMPARE(m_log->of_item(0), (QStringList{u"current 0 item0"_s, u"progress 0 50"_s, u"progress 0 100"_s,
                                             u"progress 0 100"_s, u"file 0 1 完成"_s}));
}

void TestTranscodeRun::program_that_cannot_start()
{
    // A file in the tool's place that is no program at all.
    const QString ffmpeg = locate_tools().ffmpeg;
    QFile program(ffmpeg);
    // The file is overwritten and not removed, so the tool is still found and it is the start of
    // the process that fails.
    QVERIFY(program.open(QIODevice::WriteOnly | QIODevice::Truncate));
    program.write("not a program\n");
    program.close();
    start(2, {1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    // The working fake is put back before the checks, because a failing check leaves the function
    // at once.
    QVERIFY(QFile::remove(ffmpeg));
    QVERIFY(QFile::copy(fake_tool_program(), ffmpeg));
    for (int idx = 0; idx < 2; ++idx) {
        const QStringList events = m_log->of_item(idx);
        QCOMPARE(events.size(), 3);
        QVERIFY2(events.last().startsWith(u"file %1 0 转码异常: "_s.arg(idx)), qPrintable(events.last()));
        // The reason comes from the system and its words vary, so only its presence is tested.
        // Both indexes have one digit, which makes the prefix for item 0 the right length for item
        // 1 too.
        QVERIFY(events.last().size() > u"file 0 0 转码异常: "_s.size());
    }
    QCOMPARE(m_log->events.last(), u"all 0 处理完成：成功 0 个，失败 2 个"_s);
}

void TestTranscodeRun::empty_list()
{
    // A run without items still reports its end, so that whoever waits for it is not left waiting;
    // there is no overall percentage.
    start(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 5000);
    QCOMPARE(m_log->events, QStringList{u"all 0 处理完成：成功 0 个"_s});
}

namespace {

// What ffmpeg writes first into an MP4 with faststart: the file type, a free box and a
// media box whose size it fills in when it finishes the file.
const QString Mp4Header = u"\\x00\\x00\\x00\\x20ftypisom\\x00\\x00\\x02\\x00isomiso2avc1mp41"
                          u"\\x00\\x00\\x00\\x08free\\x00\\x00\\x00\\x00mdat"_s;

} // namespace

void TestTranscodeRun::partials_without_media_are_removed_data()
{
    // The bytes are written as escapes that the fake turns into real ones. The header's first box
    // is 0x20 = 32 bytes long, and the media box at the end still has the size 0.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("end"); // cancel, fail or close
    QTest::addColumn<bool>("kept");
    // The way the run ends makes no difference to a bare header: it is removed after a cancel, a
    // failure and a close alike.
    QTest::newRow("header only, cancelled") << Mp4Header << u"cancel"_s << false;
    QTest::newRow("header only, failed") << Mp4Header << u"fail"_s << false;
    QTest::newRow("header only, closed") << Mp4Header << u"close"_s << false;
    QTest::newRow("nothing, closed") << QString() << u"close"_s << false;
    // The bytes after the header are media, which is what decides for keeping the file.
    QTest::newRow("media, cancelled") << Mp4Header + u"\\x00\\x00\\x01\\x65media"_s << u"cancel"_s << true;
    QTest::newRow("media, closed") << Mp4Header + u"\\x00\\x00\\x01\\x65media"_s << u"close"_s << true;
    // What does not begin like an MP4 cannot be judged by its boxes, so it is kept even if short.
    QTest::newRow("not an MP4, failed") << u"some bytes"_s << u"fail"_s << true;
}

void TestTranscodeRun::partials_without_media_are_removed()
{
    QFETCH(QString, written);
    QFETCH(QString, end);
    QFETCH(bool, kept);
    // For the row with nothing to write the command is left out altogether, so the fake puts no
    // bytes into its output.
    const QString write = written.isEmpty() ? QString() : u"write-output "_s + written + u"\n"_s;
    // A failing child ends by itself; for the other two ends it hangs, so that it is still running
    // when the test steps in.
    const QString stop = end == "fail"_L1 ? u"err Conversion failed!\nexit 1\n"_s : u"hang\n"_s;
    m_fakes->script(u"ffmpeg"_s, u"[always]\n"_s + write + u"out out_time_us=100000\n"_s + stop);
    start(1, {1});
    const QString partial = m_outputs[0] + u".part"_s;
    if (end == "fail"_L1) {
        QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    } else {
        // 100000 microseconds of 1 second are 10 percent. The script writes the file before this
        // line, so once the event is there the bytes are in place.
        QTRY_VERIFY_WITH_TIMEOUT(m_log->events.contains(u"progress 0 10"_s), 20000);
        if (end == "cancel"_L1) {
            m_worker->cancel();
            QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
        } else {
            // Destroying the run stands for closing the program in the middle of an item. No
            // finished signal can be waited for, only the children passed to m_finishing.
            m_worker.reset();
        }
        // Judged once the child has finished the file.
        QTRY_VERIFY_WITH_TIMEOUT(m_finishing->idle(), 20000);
    }
    QCOMPARE(QFile::exists(partial), kept);
    QVERIFY(!QFile::exists(m_outputs[0]));
}

void TestTranscodeRun::dolby_brand_is_dropped_from_an_h264_output()
{
    QString withDolby = Mp4Header;
    // Both brands have four characters, so the box keeps its 32 bytes and its size field stays
    // right.
    withDolby.replace(u"mp41"_s, u"dby1"_s);
    m_fakes->script(u"ffmpeg"_s, u"[always]\nwrite-output "_s + withDolby + u"\\x00\\x00\\x01\\x65media\n"_s);
    start(1, {1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 1 完成"_s);
    QFile output(m_outputs[0]);
    QVERIFY(output.open(QIODevice::ReadOnly));
    // The first 16 bytes are the box's size and type, the major brand and its version; the
    // compatible brands follow, four bytes each. Where dby1 stood there is now isom, of the same
    // length, so nothing behind it has to move.
    QCOMPARE(output.read(32).mid(16), QByteArray("isomiso2avc1isom"));
}

void TestTranscodeRun::cancel_during_an_item_data()
{
    QTest::addColumn<int>("count");
    // Five items leave three that never start; with two, the cancel meets the last one and nothing
    // is waiting. The summary is the same for both, as items that never started are not counted.
    QTest::newRow("the second of five") << 5;
    QTest::newRow("the last") << 2;
}

void TestTranscodeRun::cancel_during_an_item()
{
    // The second item has begun writing when the cancel comes.
    QFETCH(int, count);
    m_fakes->script(u"ffmpeg"_s, u"[when item1]\ntouch-output\nout out_time_us=100000\nhang\n[always]\ntouch-output\n"_s);
    start(count, QList<double>(count, 1));
    QTRY_VERIFY_WITH_TIMEOUT(m_log->events.contains(u"progress 1 10"_s), 20000);
    // Asked for while the child is known to run, to be checked once the run has ended.
    const qint64 pid = m_fakes->pid_for(u"ffmpeg"_s, u"item1"_s);
    m_worker->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    // A cancelled item has a text of its own, but the summary counts it among the failures.
    QCOMPARE(m_log->of_item(1).last(), u"file 1 0 已取消"_s);
    for (int idx = 2; idx < count; ++idx)
        QVERIFY(m_log->of_item(idx).isEmpty());
    QCOMPARE(m_log->events.last(), u"all 1 处理完成：成功 1 个，失败 1 个（已取消）"_s);
    // The run reports its end without waiting for the child, so the process and its files can be
    // judged only after m_finishing is idle.
    QTRY_VERIFY_WITH_TIMEOUT(m_finishing->idle(), 20000);
    QVERIFY(!process_alive(pid));
    // What the fake wrote is no bare MP4 header, so the partial stays, under its temporary name
    // only.
    QVERIFY(QFile::exists(m_outputs[1] + u".part"_s));
    QVERIFY(!QFile::exists(m_outputs[1]));
}

void TestTranscodeRun::cancel_while_holding_between_items()
{
    m_fakes->script(u"ffmpeg"_s, u"[always]\ntouch-output\n"_s);
    start(3, {1, 1, 1}, {}, false);
    // Paused before it starts, so that the run holds with no item begun.
    m_worker->pause();
    m_worker->start();
    // The run looks for its first items once the event loop turns.
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_log->events.isEmpty());
    m_worker->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 5000);
    // With no child to wait for, the cancel ends the run by itself. Nothing was announced, and the
    // summary counts no item at all.
    QCOMPARE(m_log->events, QStringList{u"all 1 处理完成：成功 0 个（已取消）"_s});
    QVERIFY(m_fakes->calls(u"ffmpeg"_s).isEmpty());
}

void TestTranscodeRun::cancel_while_suspended()
{
    m_fakes->script(u"ffmpeg"_s, u"[always]\nout out_time_us=200000\nhang\n"_s);
    start(1, {1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->events.contains(u"progress 0 20"_s), 20000);
    const qint64 pid = m_fakes->pid_for(u"ffmpeg"_s, u"item0"_s);
    m_worker->pause();
    // 'T' is the state of a stopped process. Waiting for it makes sure that the cancel meets a
    // child that is really suspended.
    QTRY_COMPARE_WITH_TIMEOUT(process_state(pid), 'T', 20000);
    // A stopped process does not act on a request to end until it is continued, so the cancel has
    // to wake the child as well as ask it.
    m_worker->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 0 已取消"_s);
    QCOMPARE(m_log->events.last(), u"all 1 处理完成：成功 0 个，失败 1 个（已取消）"_s);
    // Resumed, so that it could finish its file.
    QTRY_VERIFY_WITH_TIMEOUT(m_finishing->idle(), 20000);
    QVERIFY(!process_alive(pid));
}

void TestTranscodeRun::pause_stops_the_child_and_resume_goes_on()
{
    // Eight seconds of progress: a busy machine must not see the child end before the pause.
    m_fakes->script(u"ffmpeg"_s, u"[always]\n"_s + progress_lines(40, 100000, 200) + u"out progress=end\ntouch-output\n"_s);
    // Of 5 seconds, each step of 0.1 second is 2 percent, and the 40 steps end at 80; the jump to
    // 100 comes from progress=end.
    start(1, {5.0});
    // Three reports show that the child is well under way, so the pause falls between two steps
    // and not before the first.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->percentages(0).size() >= 3, 20000);
    const qint64 pid = m_fakes->pid_for(u"ffmpeg"_s, u"item0"_s);
    m_worker->pause();
    QTRY_COMPARE_WITH_TIMEOUT(process_state(pid), 'T', 20000);
    // Suspended, the child writes nothing more: once the run has shown every step it
    // wrote, and the count stands, no progress can come before the resume.
    const int written = m_fakes->lines_written(u"ffmpeg"_s, pid);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->percentages(0).size() >= steps_in(written), 20000);
    QCoreApplication::processEvents();
    const int seen = int(m_log->percentages(0).size());
    QVERIFY(seen <= steps_in(written) + 1); // a line out a moment before it was counted
    // Counted again after the events were handled: an unchanged number shows that the child stayed
    // stopped all the while.
    QCOMPARE(m_fakes->lines_written(u"ffmpeg"_s, pid), written);
    QCOMPARE(process_state(pid), 'T');

    m_worker->resume();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    const QList<double> pcts = m_log->percentages(0);
    // More values than at the pause prove that the same child went on after the resume.
    QVERIFY(pcts.size() > seen);
    // A full run gives 40 steps and then 100 twice, 42 values in all. The last 100 does not rise
    // above the one before it, so the check stops at index 38, short of both.
    for (int i = 1; i < pcts.size() - 3; ++i)
        QVERIFY(pcts[i] > pcts[i - 1]);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 1 完成"_s);
}

void TestTranscodeRun::pause_between_items_starts_nothing()
{
    m_fakes->script(u"ffmpeg"_s, u"[always]\ntouch-output\n"_s);
    start(2, {1, 1}, {}, false);
    m_worker->pause();
    m_worker->start();
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_fakes->calls(u"ffmpeg"_s).isEmpty());
    QVERIFY(m_log->events.isEmpty());
    // The resume alone has to make the run look for items again, since the look at its start found
    // it paused.
    m_worker->resume();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    QCOMPARE(m_log->events.last(), u"all 0 处理完成：成功 2 个"_s);
}

void TestTranscodeRun::child_ignoring_cancel_is_ended()
{
    // A real ffmpeg asked to end first finishes (and rewrites) the whole file; a cancel
    // does not wait for that, and a child that ignores the request is killed at its limit.
    m_finishing->set_limit_ms(500);
    // The child is told to ignore the request before it puts out any progress, so once 50 percent
    // is seen the cancel is sure to be ignored.
    m_fakes->script(u"ffmpeg"_s, u"[always]\nignore-term\nout out_time_us=500000\ntouch-output\nhang\n"_s);
    start(2, {1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->events.contains(u"progress 0 50"_s), 20000);
    const qint64 pid = m_fakes->pid_for(u"ffmpeg"_s, u"item0"_s);
    m_worker->cancel();
    // The run ends without the child, which still has to be killed; that is why the process is
    // checked separately below.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 6000);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 0 已取消"_s);
    QTRY_VERIFY_WITH_TIMEOUT(process_reaped(pid), 20000);
    // A killed child leaves its partial behind as a cancelled one does, because something other
    // than a bare header was written.
    QVERIFY(QFile::exists(m_outputs[0] + u".part"_s));
}

void TestTranscodeRun::pause_after_cancel_does_not_hold_up_the_stop()
{
    // The child takes a second to stop once asked; a pause meanwhile must not freeze it.
    m_fakes->script(u"ffmpeg"_s, u"[always]\nslow-term 1000\nout out_time_us=200000\nhang\n"_s);
    start(2, {1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->events.contains(u"progress 0 20"_s), 20000);
    const qint64 pid = m_fakes->pid_for(u"ffmpeg"_s, u"item0"_s);
    m_worker->cancel();
    // Comes while the child still takes its second to stop. The run is already ending, so the
    // pause has no effect and paused() stays false.
    m_worker->pause();
    QVERIFY(!m_worker->paused());
    // A child stopped now could not finish its file, and the stop would drag on until someone
    // resumed it.
    QVERIFY(process_state(pid) != 'T');
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 5000);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 0 已取消"_s);
    // The second item never started and so is missing from the count.
    QCOMPARE(m_log->events.last(), u"all 1 处理完成：成功 0 个，失败 1 个（已取消）"_s);
}

void TestTranscodeRun::failure_details_keep_the_tail_of_standard_error()
{
    QString script = u"[when item0]\n"_s;
    // 80 numbered lines, of which 50 are kept: the first kept is 80 - 50 + 1 = 31, so the numbers
    // show which end was cut.
    for (int line = 1; line <= 80; ++line)
        script += u"err line %1\n"_s.arg(line);
    m_fakes->script(u"ffmpeg"_s, script + u"exit 1\n[always]\ntouch-output\n"_s);
    start(2, {1, 1}, {1}, false);
    m_worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    const QList<ItemEnd> failures = m_log->failures();
    QCOMPARE(failures.size(), 2);

    const FailureDetails ran = failures[0].state.details;
    QCOMPARE(failures[0].id, 0u);
    QCOMPARE(ran.source, m_dir->filePath(u"item0.mov"_s));
    // The recorded command is what was really run: the program first, then the arguments with the
    // run's own in front.
    QCOMPARE(ran.command.first(), locate_tools().ffmpeg);
    QCOMPARE(ran.command.mid(1, 2), (QStringList{u"-progress"_s, u"pipe:1"_s}));
    QCOMPARE(ran.exitStatus, u"退出代码 1"_s);
    QCOMPARE(ran.errorLines.size(), 50);
    QCOMPARE(ran.errorLines.first(), u"line 31"_s);
    QCOMPARE(ran.errorLines.last(), u"line 80"_s);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 0 转码失败: line 80"_s);

    // An item whose command could not be built never ran.
    const FailureDetails notRun = failures[1].state.details;
    // An empty command and "not run" as the exit status tell a refusal from a child that ran and
    // failed.
    QVERIFY(notRun.command.isEmpty());
    QCOMPARE(notRun.exitStatus, u"未运行"_s);
    // Nothing was reserved for it either.
    QVERIFY(!QFile::exists(m_outputs[1] + u".part"_s));
}

void TestTranscodeRun::output_takes_the_next_name_when_its_own_was_taken()
{
    // Another program writes the planned name while ffmpeg runs, and an earlier run left
    // a partial file under the first temporary name.
    m_fakes->script(u"ffmpeg"_s, u"[always]\nsleep 300\ntouch-output\n"_s);
    // Not started yet, so that the left-over partial is in place before the run picks its
    // temporary name.
    start(1, {1}, {}, false);
    QFile leftOver(m_outputs[0] + u".part"_s);
    QVERIFY(leftOver.open(QIODevice::WriteOnly));
    leftOver.write("partial");
    leftOver.close();
    m_worker->start();
    // Once the call is recorded, the fake sleeps 300 ms before it writes. The planned name is
    // taken in that gap, after the run chose its names and before it renames the result.
    QTRY_VERIFY_WITH_TIMEOUT(!m_fakes->calls(u"ffmpeg"_s).isEmpty(), 20000);
    QFile taken(m_outputs[0]);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("someone else's");
    taken.close();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);

    // The left-over holds ".part", so the next free temporary name is ".1.part".
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).first().args.last(), m_outputs[0] + u".1.part"_s);
    // The planned name is checked again when the file is renamed, and the status tells the user
    // which name was used instead.
    QCOMPARE(m_log->of_item(0).last(), u"file 0 1 完成（另存为 item0_转码(1).mp4）"_s);
    // Neither file belongs to this run, so both must keep their content to the byte.
    QVERIFY(taken.open(QIODevice::ReadOnly));
    QCOMPARE(taken.readAll(), QByteArray("someone else's"));
    QVERIFY(leftOver.open(QIODevice::ReadOnly));
    QCOMPARE(leftOver.readAll(), QByteArray("partial"));
    QFile ours(m_dir->filePath(u"item0_转码(1).mp4"_s));
    QVERIFY(ours.open(QIODevice::ReadOnly));
    QCOMPARE(ours.readAll(), QByteArray("fake output"));
}

void TestTranscodeRun::a_temporary_name_that_cannot_be_made_is_explained()
{
    if (native_path_flavor() == PathFlavor::Windows)
        QSKIP("Windows names a folder name over its limit an invalid name, not a long one");
    start(1, {1}, {}, false);
    // start() built this run only for its plan. A changed copy goes into a new run, which replaces
    // the one that never started and so logged nothing.
    RunPlan plan = m_worker->plan();
    // A folder name of 300 characters is over the usual limit of 255 bytes for one name, so the
    // temporary file cannot be made.
    plan.items[0].plannedPath = m_dir->filePath(QString(300, u'd') + u"/item0_转码.mp4"_s);
    m_worker = std::make_unique<TranscodeRun>(plan, *m_finishing);
    m_log->attach(m_worker.get());
    m_worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    // The system's code tells the cause; its words stay in the details.
    QCOMPARE(m_log->of_item(0).last(), u"file 0 0 转码失败: 文件名或路径太长：请缩短源文件名，或换一个层级更浅的输出文件夹。"_s);
    const ItemState failed = m_log->failures().value(0).state;
    // The cause is the same as for ffmpeg's own "File name too long", so the row shows the same
    // sentence wherever the error arose.
    QCOMPARE(failed.failure.cause, FailureCause::NameTooLong);
    QCOMPARE(failed.details.errorLines.size(), 1);
    QVERIFY(m_fakes->calls(u"ffmpeg"_s).isEmpty());
}

void TestTranscodeRun::a_folder_turned_into_a_link_out_of_the_root_is_refused()
{
    if (native_path_flavor() != PathFlavor::Posix)
        QSKIP("Links here need privileges that tests do not have.");
    m_fakes->script(u"ffmpeg"_s, u"[always]\ntouch-output\n"_s);
    start(2, {1, 1}, {}, false);
    RunPlan plan = m_worker->plan();
    // At this point the path is plainly inside the root; only following the link on the disk shows
    // that it leads out.
    plan.items[0].plannedPath = m_dir->filePath(u"sub/item0_转码.mp4"_s);
    // After the plan was made, its folder became a link to somewhere else.
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), m_dir->filePath(u"sub"_s)));
    m_worker = std::make_unique<TranscodeRun>(plan, *m_finishing);
    m_log->attach(m_worker.get());
    m_worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    QCOMPARE(m_log->of_item(0).last(),
             u"file 0 0 参数构建失败: 输出位置不在输出文件夹 %1 之内，已跳过"_s.arg(m_dir->path()));
    // A refusal concerns its own item only, and the run goes on with the next.
    QCOMPARE(m_log->of_item(1).last(), u"file 1 1 完成"_s);
    // Not even a temporary file may appear behind the link, so the place has to be checked before
    // anything is created.
    QCOMPARE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).size(), 1);
}

void TestTranscodeRun::name_just_under_the_limit_converts()
{
    // 81 characters of 3 bytes: the output name fits in 255 bytes, with ".part" it would not.
    m_fakes->script(u"ffmpeg"_s, u"[always]\ntouch-output\n"_s);
    // start() appends the index, so the name takes 240 + 1 bytes, and "_转码.mp4" adds 11 to make
    // 252. With ".part" it would be 257, over the limit, so a shorter temporary name is needed.
    const QString prefix = QString(80, u'长');
    start(1, {1}, {}, true, prefix);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 1 完成"_s);
    QFile output(m_outputs[0]);
    QVERIFY(output.open(QIODevice::ReadOnly));
    QCOMPARE(output.readAll(), QByteArray("fake output"));
    // The output under its planned name is the one file listed: the short temporary name did not
    // leak into the result.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QFileInfo(m_outputs[0]).fileName()});
}

namespace {

// The index in `events` of the first that begins with `prefix`; -1 when none does.
qsizetype first_of(const QStringList &events, const QString &prefix)
{
    // Compares prefixes only, so "current 1" would also match item 10. The tests that use it have
    // at most four items, whose indexes have a single digit.
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].startsWith(prefix))
            return i;
    }
    return -1;
}

} // namespace

void TestTranscodeRun::two_at_once_each_with_its_own_progress()
{
    // Without needs of their own the items take one share each, so two of the three fit at a time.
    m_capacity.shares = 2;
    // The two children put out different times, 25 and 75 percent, so progress credited to the
    // wrong item would show. The sleep keeps both alive while the test looks at them.
    m_fakes->script(u"ffmpeg"_s, u"[when item0]\nout out_time_us=250000\nsleep 1500\nout out_time_us=500000\n"
                                 "out progress=end\ntouch-output\n"
                                 "[always]\nout out_time_us=750000\nsleep 1500\nout progress=end\ntouch-output\n"_s);
    start(3, {1, 1, 1});
    // Both start together, and the third waits for one of them to end.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->events.contains(u"progress 0 25"_s) && m_log->events.contains(u"progress 1 75"_s),
                             20000);
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).size(), 2);
    QCOMPARE(m_worker->child_process_ids().size(), 2);
    // -1 means that the third item has not been announced while both places are taken.
    QVERIFY(first_of(m_log->events, u"current 2"_s) < 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    // The third starts once one of the first two children has ended; their outputs may
    // still be under their check.
    QVERIFY(first_of(m_log->events, u"current 1"_s) < first_of(m_log->events, u"file 0"_s));
    // Either child may end first, so the earlier of their two first 100s is what the third has to
    // wait for.
    QVERIFY(first_of(m_log->events, u"current 2"_s)
            > std::min(first_of(m_log->events, u"progress 0 100"_s), first_of(m_log->events, u"progress 1 100"_s)));
    // 100 appears twice, once for progress=end and once when the item is finished.
    QCOMPARE(m_log->percentages(0), (QList<double>{25, 50, 100, 100}));
    QCOMPARE(m_log->percentages(1), (QList<double>{75, 100, 100}));
    for (int idx = 0; idx < 3; ++idx)
        QCOMPARE(m_log->of_item(idx).last(), u"file %1 1 完成"_s.arg(idx));
    QCOMPARE(m_log->events.last(), u"all 0 处理完成：成功 3 个"_s);
    for (const QString &output : m_outputs)
        QVERIFY(QFile::exists(output));
}

void TestTranscodeRun::pause_and_resume_hold_and_release_every_child()
{
    m_capacity.shares = 2;
    // Thirty steps of 3 percent take the items to 90 in about a second and a half, long enough to
    // pause both in the middle.
    m_fakes->script(u"ffmpeg"_s, u"[always]\n"_s + progress_lines(30, 30000, 50) + u"out progress=end\ntouch-output\n"_s);
    start(3, {1, 1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(!m_log->percentages(0).isEmpty() && !m_log->percentages(1).isEmpty(), 20000);
    const qint64 first = m_fakes->pid_for(u"ffmpeg"_s, u"item0"_s);
    const qint64 second = m_fakes->pid_for(u"ffmpeg"_s, u"item1"_s);
    m_worker->pause();
    QTRY_VERIFY_WITH_TIMEOUT(process_state(first) == 'T' && process_state(second) == 'T', 20000);
    const int firstWritten = m_fakes->lines_written(u"ffmpeg"_s, first);
    const int secondWritten = m_fakes->lines_written(u"ffmpeg"_s, second);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->percentages(0).size() >= steps_in(firstWritten)
                                 && m_log->percentages(1).size() >= steps_in(secondWritten),
                             20000);
    QCoreApplication::processEvents();
    // A copy of the whole log, not only of the percentages, so that the third item starting during
    // the pause would be noticed too.
    const QStringList seen = m_log->events;
    // If a child had not really stopped, its count would have grown while the events were handled.
    QCOMPARE(m_fakes->lines_written(u"ffmpeg"_s, first), firstWritten);
    QCOMPARE(m_fakes->lines_written(u"ffmpeg"_s, second), secondWritten);
    QCOMPARE(process_state(first), 'T');
    QCOMPARE(process_state(second), 'T');
    QCoreApplication::processEvents();
    QCOMPARE(m_log->events, seen);
    m_worker->resume();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    QCOMPARE(m_log->events.last(), u"all 0 处理完成：成功 3 个"_s);
}

void TestTranscodeRun::cancel_ends_every_running_child()
{
    m_finishing->set_limit_ms(500);
    m_capacity.shares = 2;
    // Item 1 ignores the request to end and item 0 obeys it, so one run covers both ways of ending
    // a child.
    m_fakes->script(u"ffmpeg"_s, u"[when item1]\nignore-term\nout out_time_us=100000\nhang\n"
                                 "[always]\nout out_time_us=100000\nhang\n"_s);
    start(3, {1, 1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->events.contains(u"progress 0 10"_s) && m_log->events.contains(u"progress 1 10"_s),
                             20000);
    const qint64 first = m_fakes->pid_for(u"ffmpeg"_s, u"item0"_s);
    const qint64 second = m_fakes->pid_for(u"ffmpeg"_s, u"item1"_s);
    // Both children are suspended when the cancel comes, so each has to be continued before it can
    // act on the request.
    m_worker->pause();
    m_worker->cancel();
    // Both rows end at once; one child ends when asked, the other, ignoring the request,
    // is killed at its limit.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 5000);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 0 已取消"_s);
    QCOMPARE(m_log->of_item(1).last(), u"file 1 0 已取消"_s);
    QVERIFY(m_log->of_item(2).isEmpty());
    QCOMPARE(m_log->events.last(), u"all 1 处理完成：成功 0 个，失败 2 个（已取消）"_s);
    // A killed child still has to be collected by its parent, so this waits until neither process
    // is left behind.
    QTRY_VERIFY_WITH_TIMEOUT(process_reaped(first) && process_reaped(second), 20000);
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).size(), 2);
}

void TestTranscodeRun::a_failure_leaves_the_other_running_and_the_batch_going()
{
    m_capacity.shares = 2;
    // Item 0 fails at once, while item 1 runs for a second and a half. The third item has time to
    // start and to finish before the second does.
    m_fakes->script(u"ffmpeg"_s, u"[when item0]\nerr broken input\nexit 1\n"
                                 "[when item1]\nout out_time_us=100000\nsleep 1500\nout progress=end\ntouch-output\n"
                                 "[always]\nout progress=end\ntouch-output\n"_s);
    start(3, {1, 1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    // The third takes the failed one's place while the second still runs.
    QVERIFY(first_of(m_log->events, u"file 0"_s) < first_of(m_log->events, u"current 2"_s));
    QVERIFY(first_of(m_log->events, u"current 2"_s) < first_of(m_log->events, u"file 1"_s));
    QCOMPARE(m_log->of_item(0).last(), u"file 0 0 转码失败: broken input"_s);
    QCOMPARE(m_log->of_item(1).last(), u"file 1 1 完成"_s);
    QCOMPARE(m_log->of_item(2).last(), u"file 2 1 完成"_s);
    // One failure neither stops the neighbour nor is reported for it.
    QCOMPARE(m_log->failures().size(), 1);
    QCOMPARE(m_log->failures()[0].state.details.exitStatus, u"退出代码 1"_s);
    // Items report in the order they end; the summary counts them all.
    QCOMPARE(m_log->events.last(), u"all 0 处理完成：成功 2 个，失败 1 个"_s);
}

void TestTranscodeRun::large_items_wait_for_room_data()
{
    QTest::addColumn<RunCapacity>("capacity");
    QTest::addColumn<QList<TaskNeeds>>("needs");
    // Of 1000 in memory, 400 + 800 and 800 + 300 are too much, while 300 + 300 fit. The third
    // would fit beside the first with 700, but it must not overtake the second. Four shares for
    // four items never limit anything here.
    QTest::newRow("memory") << RunCapacity{4, 1000}
                            << QList<TaskNeeds>{{1, 400}, {1, 800}, {1, 300}, {1, 300}};
    // The same pattern in shares: 2 + 3 and 3 + 2 make 5 and exceed 4, while 2 + 2 fill it
    // exactly. The third would fit beside the first here too.
    QTest::newRow("shares") << RunCapacity{4, 0} << QList<TaskNeeds>{{2, 0}, {3, 0}, {2, 0}, {2, 0}};
}

void TestTranscodeRun::large_items_wait_for_room()
{
    QFETCH(RunCapacity, capacity);
    QFETCH(QList<TaskNeeds>, needs);
    m_capacity = capacity;
    m_needs = needs;
    // Each child runs for 600 ms, long enough for two that may run together to be seen
    // overlapping.
    m_fakes->script(u"ffmpeg"_s, u"[always]\nout out_time_us=100000\nsleep 600\nout progress=end\ntouch-output\n"_s);
    start(4, {1, 1, 1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    // The second does not fit beside the first, nor the third beside the second: each
    // waits for the child before it to end, in list order. The last two fit together.
    const QStringList &events = m_log->events;
    // An item's first 100 marks the end of its child's work. It is used in place of the "file"
    // event, which may come later because the output is checked in between.
    QVERIFY(first_of(events, u"progress 0 100"_s) < first_of(events, u"current 1"_s));
    QVERIFY(first_of(events, u"progress 1 100"_s) < first_of(events, u"current 2"_s));
    // The fourth item is announced before the third has ended, which proves that the two ran side
    // by side.
    QVERIFY(first_of(events, u"current 3"_s) < first_of(events, u"file 2"_s));
    QCOMPARE(events.last(), u"all 0 处理完成：成功 4 个"_s);
}

void TestTranscodeRun::an_output_without_its_picture_fails_and_stays()
{
    // ffmpeg ends well, but what it wrote holds sound alone.
    m_fakes->script(u"ffmpeg"_s, u"[always]\nout progress=end\ntouch-output\n"_s);
    // Replaces the answer set in init(). The duration agrees with the expected 10 seconds, so the
    // picture is the one thing that can be found lacking.
    m_fakes->script(u"ffprobe"_s, u"[always]\nout {\"streams\":[{\"codec_type\":\"audio\",\"codec_name\":\"aac\"}],"
                                  "\"format\":{\"duration\":\"10.0\"}}\n"_s);
    // With the default expectation, an answer that lists no streams passes, as in the other tests;
    // only this makes the lack of a picture a failure.
    m_expected = ExpectedOutput{true, 1, 10.0};
    start(1, {10});
    QTRY_VERIFY_WITH_TIMEOUT(m_log->finished, 20000);
    QCOMPARE(m_log->of_item(0).last(), u"file 0 0 转码失败: 输出文件中没有画面。"_s);
    QCOMPARE(m_log->events.last(), u"all 0 处理完成：成功 0 个，失败 1 个"_s);
    // The output keeps its temporary name, so it does not pass for a good file, yet it is still
    // there to be looked at.
    QVERIFY(QFile::exists(m_outputs[0] + u".part"_s));
    QVERIFY(!QFile::exists(m_outputs[0]));
}

// Runs without a display but with a QCoreApplication, whose event loop the waiting checks turn so
// that signals, timers and child processes are handled.
QTEST_GUILESS_MAIN(TestTranscodeRun)
#include "tst_transcode_run.moc"
