/*
 * Exercises a batch session, its start gate and its run control against fake ffprobe and ffmpeg
 * tools that follow small scripts. Before each test a new Batch is built over a new temporary
 * directory; the test writes scripts, adds paths, waits until no probe is pending and then reads
 * the model's columns as text. The gate's questions arrive as signals and are answered inside the
 * handlers from two flags, while notices, plans and warnings pile up in lists for the test to
 * compare. Results come through the event loop, so waiting is done with the QTRY macros.
 */
#include "list/batch_session.h"
#include "fake_tools.h"
#include "run/batch.h"
#include "platform/undecodable_names.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The hint expected whenever nothing is being read: after the last probe ends, and after the list
// is cleared.
const QString DefaultHint = u"提示：可直接把视频文件或整个文件夹拖进窗口 · 支持 MP4 / AVI / MOV / MKV / FLV / WMV 等"_s;
// One script line that answers as ffprobe does in JSON: a 640x360 picture, ten seconds long, the
// duration given as a string. It has no audio stream, and the space estimate tested further down
// counts on that.
const QString TenSeconds = uR"(out {"streams":[{"codec_type":"video","width":640,"height":360}],"format":{"duration":"10.0"}})"_s;

// Counts only the ffmpeg calls that ask for the encoders, so filter listings, probes and
// conversions in the same log do not add to it.
int encoder_listings(const FakeTools &fakes)
{
    int count = 0;
    for (const FakeCall &call : fakes.calls(u"ffmpeg"_s))
        count += call.args.contains(u"-encoders"_s) ? 1 : 0;
    return count;
}

} // namespace

// The batch session and its run control without any widget, with the fake tools beside
// the program.
class TestBatchSession : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, and init() and cleanup() around each test. It runs the tests in the
    // order they are declared here, so a test added above the first one would take its place.
    void initTestCase();
    void init();
    void cleanup();
    // Runs first: the encoder listing is still under way when the start is pressed.
    void start_waits_for_the_encoder_listing();
    void adding_files_and_folders();
    void probe_results_fill_the_model();
    void probes_run_in_parallel_and_finish_out_of_order();
    void probing_never_blocks_the_event_loop();
    void a_hung_probe_ends_at_the_limit();
    void clearing_drops_pending_probes();
    void rows_on_screen_are_read_first();
    void a_run_reports_to_the_rows_and_its_own_root();
    void a_run_that_may_not_fit_asks_first();
    void removing_rows();
    void paused_label_holds_for_an_item_that_starts_paused();
    void a_hung_encoder_listing_still_lets_a_start_answer();
    void empty_files_are_unreadable_without_a_tool();
    void names_that_are_not_text_are_counted();

private:
    QString touch(const QString &relative);
    QStringList column(int column) const;
    void wait_for_probes();
    void make_session();

    // Shared by all the tests: init() rewrites its default scripts and cleanup() clears its logs,
    // but the object itself stays.
    std::unique_ptr<FakeTools> m_fakes;
    // Replaced in init(), so a test's files are there until the next test begins.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Batch> m_rig;
    // These three point into m_rig and are set again by make_session() each time the Batch is
    // replaced; a copy kept across that call would dangle.
    BatchSession *m_session = nullptr;
    RunControl *m_control = nullptr;
    StartGate *m_gate = nullptr;
    // Each notice as "title|text", in the order raised.
    QStringList m_notices;
    // The runs previewed and the warnings given, each answered as these say.
    QList<RunPlan> m_previews;
    // Read at the moment the gate asks, so a test that wants a refusal sets it before starting.
    bool m_previewAnswer = true;
    // One entry for each warning, holding all the shortfalls that warning named.
    QList<QList<SpaceShortfall>> m_warnings;
    bool m_spaceAnswer = true;
};

void TestBatchSession::initTestCase()
{
    m_fakes = std::make_unique<FakeTools>();
}

void TestBatchSession::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The scripts are written before make_session(), so a tool launched by the new Batch already
    // finds them.
    m_fakes->script(u"ffprobe"_s, u"[always]\n"_s + TenSeconds + u'\n');
    // The pause before the encoder line keeps the listing unfinished long enough for the first
    // test to press start while the engine is still unknown. Tests that need no such delay write
    // their own script.
    m_fakes->script(u"ffmpeg"_s, u"[when -filters]\n[when -encoders]\nsleep 1500\nout  V..... libopenh264 OpenH264\n"
                                 "[always]\nout progress=end\ntouch-output\n"_s);
    m_notices.clear();
    m_previews.clear();
    m_warnings.clear();
    m_previewAnswer = true;
    m_spaceAnswer = true;
    make_session();
}

void TestBatchSession::make_session()
{
    // The old Batch is destroyed before the new one is built. Assignment alone would construct the
    // new one first, and two would exist side by side for a moment.
    m_rig.reset();
    m_rig = std::make_unique<Batch>();
    m_session = &m_rig->session();
    m_control = &m_rig->control();
    m_gate = &m_rig->gate();
    // Title and text are joined so that one string comparison checks both.
    const auto note = [this](const Notice &notice) { m_notices << notice.title + u'|' + notice.text; };
    // The session and the gate both raise notices, and both feed the same list. The connections
    // belong to the new objects; the earlier ones went with the old Batch.
    connect(m_session, &BatchSession::notice_raised, this, note);
    connect(m_gate, &StartGate::notice_raised, this, note);
    // The plan is stored before the answer is given, so a test can read it whatever the answer
    // sets going.
    connect(m_gate, &StartGate::preview_requested, this, [this](const RunPlan &plan) {
        m_previews << plan;
        m_gate->answer_preview(m_previewAnswer);
    });
    // As with the preview, the shortfalls are recorded first and the question is then answered
    // within the signal.
    connect(m_gate, &StartGate::space_warning_requested, this,
            [this](const QList<SpaceShortfall> &shortfalls) {
                m_warnings << shortfalls;
                m_gate->answer_space_warning(m_spaceAnswer);
            });
}

void TestBatchSession::cleanup()
{
    // The Batch goes before the logs are cleared, so that it launches no tool whose call would
    // land in the next test's log.
    m_rig.reset();
    m_fakes->clear_log(u"ffprobe"_s);
    m_fakes->clear_log(u"ffmpeg"_s);
}

// Makes a file in the test's directory and returns its path. The default content is one byte,
// which the size column shows as "1 B"; it matters that it is not empty, since an empty file is
// marked unreadable without any tool being asked.
QString TestBatchSession::touch(const QString &relative)
{
    return make_file(m_dir->filePath(relative));
}

// Reads the display text of one column from the top row to the bottom, so a comparison checks the
// order and the number of rows as well as their content.
QStringList TestBatchSession::column(int column) const
{
    const QAbstractItemModel &model = *m_session->model();
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

void TestBatchSession::wait_for_probes()
{
    // The macro keeps the event loop turning while it waits, which the results need in order to
    // arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_session->pending_probes(), 0, 20000);
}

void TestBatchSession::start_waits_for_the_encoder_listing()
{
    const QString clip = touch(u"a.mp4"_s);
    m_session->add_paths({clip});
    wait_for_probes();
    // The condition the test rests on: if the listing had already ended, the start would have
    // nothing to wait for.
    QVERIFY(!m_session->engine().known());

    m_gate->start({PresetChoice{}, m_dir->filePath(u"out"_s), false});
    // The start is only held: no run exists, and no preview is shown, since the plan names an
    // encoder that is not known yet.
    QVERIFY(m_gate->start_pending());
    QVERIFY(!m_control->running());
    QVERIFY(m_previews.isEmpty());
    // The event loop keeps turning meanwhile, and the run begins once the listing ends.
    QTRY_VERIFY_WITH_TIMEOUT(m_control->running() || !m_gate->start_pending(), 10000);
    // The preview came once, after the listing, with the encoder from the listing already in its
    // plan.
    QCOMPARE(m_previews.size(), 1);
    QCOMPARE(m_previews[0].engine.encoder.name, u"libopenh264"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 10000);
    QCOMPARE(m_control->status().status_text(), u"处理完成：成功 1 个"_s);
    // The start made use of the listing already under way and did not launch a second one.
    QCOMPARE(encoder_listings(*m_fakes), 1);
    QVERIFY(m_notices.isEmpty());
}

void TestBatchSession::adding_files_and_folders()
{
    // Of these 23 names four must not become rows: ".mp4", which has nothing before the extension,
    // "clip.mp4.part", "notes.txt", and "sub/c.mp4", which lies a level too deep. That leaves the
    // 19 rows expected below.
    for (const QString &name : {u"B.mp4"_s, u"a.mp4"_s, u"10.mp4"_s, u"2.mp4"_s, u"x.vob"_s, u"CLIP.MP4"_s, u".mp4"_s,
                                u"clip.mp4.part"_s, u"notes.txt"_s, u"sub/c.mp4"_s, u"～.mkv"_s, u"😀.mkv"_s,
                                // Camcorders' and old downloads' types
                                u"00001.MTS"_s, u"00002.m2ts"_s, u"x.rmvb"_s, u"y.RM"_s, u"z.asf"_s, u"z.f4v"_s,
                                u"z.dv"_s, u"z.mod"_s, u"z.tod"_s,
                                // Professional cameras' and the web's
                                u"z.mxf"_s, u"z.ogv"_s})
        touch(u"d/"_s + name);
    // A folder with a video's extension, which must not be taken for a file.
    QDir(m_dir->path()).mkpath(u"d/folder.mp4"_s);
    QSignalSpy hints(m_session, &BatchSession::hint_changed);
    // The last two rows tell code-point order from UTF-16 order: ～ is U+FF5E and 😀 is U+1F600, but
    // the emoji's first UTF-16 unit is 0xD83D, so comparing units would put it first.
    m_session->add_paths({m_dir->filePath(u"d/"_s)}, true);

    // Code-point order, video extensions only, one level deep.
    QCOMPARE(column(FileListModel::ColName),
             (QStringList{u"00001.MTS"_s, u"00002.m2ts"_s, u"10.mp4"_s, u"2.mp4"_s, u"B.mp4"_s, u"CLIP.MP4"_s, u"a.mp4"_s,
                          u"x.rmvb"_s, u"x.vob"_s, u"y.RM"_s, u"z.asf"_s, u"z.dv"_s, u"z.f4v"_s, u"z.mod"_s, u"z.mxf"_s,
                          u"z.ogv"_s, u"z.tod"_s,
                          u"～.mkv"_s, u"😀.mkv"_s}));
    // The folder was given with a trailing slash, yet the row's path has single, native
    // separators.
    QCOMPARE(m_session->files().item(2).path, QDir::toNativeSeparators(m_dir->filePath(u"d/10.mp4"_s)));
    // The event loop has not turned since the addition, so no result is in and the rows show their
    // starting texts; even the size waits for the probe.
    QCOMPARE(column(FileListModel::ColDuration), QStringList(19, u"读取中…"_s));
    QCOMPARE(column(FileListModel::ColResolution), QStringList(19, u"-"_s));
    QCOMPARE(column(FileListModel::ColSize), QStringList(19, u"-"_s));
    QCOMPARE(column(FileListModel::ColStatus), QStringList(19, u"等待"_s));
    const QAbstractItemModel &model = *m_session->model();
    // The name column states no alignment and leaves it to the view, while the status column is
    // centred.
    QVERIFY(!model.index(0, FileListModel::ColName).data(Qt::TextAlignmentRole).isValid());
    QCOMPARE(model.index(0, FileListModel::ColStatus).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), u"状态"_s);
    // The first signal is checked, not the current hint, because the hint changes again when the
    // probes end.
    QCOMPARE(hints.first().first().toString(), u"已添加 19 个视频，正在读取信息…"_s);
    QVERIFY(m_notices.isEmpty());
    wait_for_probes();
    QCOMPARE(m_session->hint(), DefaultHint);

    // The same file by any route gives one row; a call that adds nothing changes nothing,
    // but a file named on its own that is no video is said to be skipped.
    const QString a = QDir::toNativeSeparators(m_dir->filePath(u"d/a.mp4"_s));
    hints.clear();
    // Three spellings of one file. The folder d/x was never made, so its ".." has to be resolved
    // in the text of the path and not by asking the disk.
    m_session->add_paths({a, m_dir->path() + u"/d/./a.mp4"_s, m_dir->path() + u"//d/x/../a.mp4"_s, touch(u"n.txt"_s),
                          touch(u"cover.jpg"_s)});
    // A folder's other files are passed over in silence: notes.txt in it adds nothing to the two
    // files counted in the notice.
    m_session->add_paths({m_dir->filePath(u"d"_s)});
    QCOMPARE(model.rowCount(), 19);
    QVERIFY(hints.isEmpty());
    QCOMPARE(m_notices, QStringList{u"提示|有 2 个文件不是本程序能转换的视频格式，已跳过。\n跳过的文件：n.txt、cover.jpg"_s});
    m_notices.clear();
    // With more than three files skipped, the notice spells out the first three names and then
    // gives the total.
    m_session->add_paths({touch(u"1.txt"_s), touch(u"2.txt"_s), touch(u"3.txt"_s), touch(u"4.txt"_s)});
    QCOMPARE(m_notices,
             QStringList{u"提示|有 4 个文件不是本程序能转换的视频格式，已跳过。\n跳过的文件：1.txt、2.txt、3.txt 等 4 个"_s});
    m_notices.clear();

    // POSIX names differ by letter case, Windows names do not; a missing file with a
    // video extension is added, and the hint counts the latest call only.
    m_session->add_paths({a, m_dir->filePath(u"d/A.mp4"_s), m_dir->filePath(u"d/gone.webm"_s)});
    // With POSIX names A.mp4 and gone.webm are both new, which makes 2; elsewhere A.mp4 is the row
    // a.mp4 already there, which leaves 1.
    const int added = native_path_flavor() == PathFlavor::Posix ? 2 : 1;
    QCOMPARE(model.rowCount(), 19 + added);
    QCOMPARE(m_session->hint(), u"已添加 %1 个视频，正在读取信息…"_s.arg(added));
}

void TestBatchSession::probe_results_fill_the_model()
{
    const QString sized = touch(u"sized.mp4"_s);
    // 1280 bytes are 1.25 KB, which the size column shows as "1.2 KB".
    QFile(sized).resize(1280);
    const QString audio = touch(u"audio.mp4"_s);
    const QString noDuration = touch(u"noduration.mp4"_s);
    const QString live = touch(u"live.webm"_s);
    // Each section answers for one path: a full answer, sound without a picture, an answer with
    // nothing usable in it, and a picture without a duration.
    m_fakes->script(u"ffprobe"_s, uR"([when %1]
out {"streams":[{"codec_type":"video","width":1920,"height":1080}],"format":{"duration":"3723.9"}}
[when %2]
out {"streams":[{"codec_type":"audio"}],"format":{"duration":"5"}}
[when %3]
out {"streams":[{"codec_type":"video","width":0,"height":0}],"format":{"duration":"N/A"}}
[when %4]
out {"streams":[{"codec_type":"video","width":320,"height":180},{"codec_type":"audio","channels":2}],"format":{}}
)"_s.arg(sized, audio, noDuration, live));
    m_session->add_paths({sized, audio, noDuration, live});
    wait_for_probes();
    // 3723.9 seconds are 1 h 2 min 3.9 s, shown as 01:02:03: the fraction is cut off, not rounded.
    QCOMPARE(column(FileListModel::ColDuration), (QStringList{u"01:02:03"_s, u"00:00:05"_s, u"-"_s, u"-"_s}));
    QCOMPARE(column(FileListModel::ColResolution), (QStringList{u"1920x1080"_s, u"-"_s, u"-"_s, u"320x180"_s}));
    QCOMPARE(column(FileListModel::ColSize), (QStringList{u"1.2 KB"_s, u"1 B"_s, u"1 B"_s, u"1 B"_s}));
    // An answer of neither a duration nor a picture of known size marks the row
    // unreadable, as no answer does; a live recording states no duration and converts.
    QCOMPARE(column(FileListModel::ColStatus), (QStringList{u"等待"_s, u"等待"_s, u"无法读取"_s, u"等待"_s}));
    // Only the text loses the fraction; the item keeps the full value.
    QCOMPARE(m_session->files().item(0).duration(), 3723.9);

    // The row keeps a run from starting, and it is probed again at the next addition
    // while the others are not.
    m_gate->start({});
    QCOMPARE(m_notices, QStringList{u"提示|有 1 个文件无法读取（已标红），请先将其移出列表再开始。"_s});
    // The log is emptied so that it holds only the probes set off by the next addition.
    m_fakes->clear_log(u"ffprobe"_s);
    m_session->add_paths({touch(u"later.mp4"_s)});
    wait_for_probes();
    QStringList probed;
    for (const FakeCall &call : m_fakes->calls(u"ffprobe"_s))
        probed << call.args.last();
    // Probes run side by side and may be logged in either order, so the paths are sorted before
    // they are compared.
    probed.sort();
    QCOMPARE(probed, (QStringList{m_dir->filePath(u"later.mp4"_s), noDuration}));

    // Neither tool answers: the row is marked unreadable in red.
    m_fakes->script(u"ffprobe"_s, u"[always]\nexit 1\n"_s);
    m_fakes->script(u"ffmpeg"_s, u"[always]\nhang\n"_s);
    // When ffprobe fails ffmpeg is asked, and here it never answers; the short limit ends that
    // wait well before wait_for_probes() gives up.
    m_session->set_tool_time_limit(2000);
    m_session->add_paths({touch(u"broken.mp4"_s)});
    wait_for_probes();
    // Row 5 is the sixth: four files from the first addition, then later.mp4, then broken.mp4.
    const QModelIndex broken = m_session->model()->index(5, FileListModel::ColStatus);
    QCOMPARE(broken.data().toString(), u"无法读取"_s);
    QCOMPARE(broken.data(FileListModel::ToneRole).toInt(), int(CellTone::Failed));
    QCOMPARE(m_session->model()->index(5, FileListModel::ColDuration).data().toString(), u"-"_s);
}

void TestBatchSession::probes_run_in_parallel_and_finish_out_of_order()
{
    const QString slow = touch(u"slow.mp4"_s);
    const QString quick = touch(u"quick.mkv"_s);
    m_fakes->script(u"ffprobe"_s, uR"([when %1]
sleep 1500
out {"streams":[{"codec_type":"video","width":1280,"height":720}],"format":{"duration":"61"}}
[when %2]
out {"streams":[{"codec_type":"video","width":320,"height":240}],"format":{"duration":"2"}}
)"_s.arg(slow, quick));
    m_session->add_paths({slow, quick});
    // The second file answers while the first is still being read.
    QTRY_COMPARE_WITH_TIMEOUT(column(FileListModel::ColDuration), (QStringList{u"读取中…"_s, u"00:00:02"_s}), 20000);
    QCOMPARE(m_session->pending_probes(), 1);
    wait_for_probes();
    QCOMPARE(column(FileListModel::ColDuration), (QStringList{u"00:01:01"_s, u"00:00:02"_s}));
    QCOMPARE(column(FileListModel::ColResolution), (QStringList{u"1280x720"_s, u"320x240"_s}));
    // At least two at a time is what lets quick.mkv finish first; with one at a time it would wait
    // behind slow.mp4.
    QVERIFY(ProbeQueue::parallelism() >= 2 && ProbeQueue::parallelism() <= 8);
}

void TestBatchSession::probing_never_blocks_the_event_loop()
{
    // Probes that never answer: while they run, the thread still turns its event loop.
    m_fakes->script(u"ffprobe"_s, u"[always]\nhang\n"_s);
    m_session->add_paths({touch(u"a.mp4"_s), touch(u"b.mp4"_s), touch(u"c.mp4"_s)});
    // Adding returns with all three counted as pending, whether their tools have been launched or
    // not.
    QCOMPARE(m_session->pending_probes(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(m_fakes->calls(u"ffprobe"_s).size() >= 2, 20000); // side by side
    int ticks = 0;
    // The timer lives on the same thread as the session, so it can tick only if the probes leave
    // that thread free.
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    tick.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 20000);
    // The ticks were counted while all three probes were still unanswered, not after they had
    // ended.
    QCOMPARE(m_session->pending_probes(), 3);
    m_session->clear();
    QCOMPARE(m_session->pending_probes(), 0);
}

void TestBatchSession::a_hung_probe_ends_at_the_limit()
{
    const QString hung = touch(u"hung.mp4"_s);
    const QString rescued = touch(u"rescued.mp4"_s);
    const QString fine = touch(u"fine.mp4"_s);
    m_fakes->script(u"ffprobe"_s, u"[when %1]\nhang\n[when %2]\nhang\n[always]\n"_s.arg(hung, rescued) + TenSeconds + u'\n');
    // ffmpeg is the second tool asked. For rescued.mp4 it prints a duration line on its error
    // stream, as the real one does for -i, and the row takes its 7 seconds from that; for hung.mp4
    // it hangs too.
    m_fakes->script(u"ffmpeg"_s, u"[when %1]\nhang\n[when -i]\nerr   Duration: 00:00:07.00\n"_s.arg(hung));
    m_session->set_tool_time_limit(4000);
    m_session->add_paths({hung, rescued, fine});
    // The good file fills in at once, the others after their limits.
    QTRY_COMPARE_WITH_TIMEOUT(column(FileListModel::ColDuration).last(), u"00:00:10"_s, 20000);
    wait_for_probes();
    QCOMPARE(column(FileListModel::ColDuration), (QStringList{u"-"_s, u"00:00:07"_s, u"00:00:10"_s}));
    QCOMPARE(column(FileListModel::ColStatus).first(), u"无法读取"_s);
    // Every child was killed at its limit and reaped.
    for (const QString &tool : {u"ffprobe"_s, u"ffmpeg"_s}) {
        for (const FakeCall &call : m_fakes->calls(tool))
            QTRY_VERIFY_WITH_TIMEOUT(process_reaped(call.pid), 20000);
    }
}

void TestBatchSession::clearing_drops_pending_probes()
{
    m_fakes->script(u"ffprobe"_s, u"[always]\nsleep 800\n"_s + TenSeconds + u'\n');
    m_session->add_paths({touch(u"a.mp4"_s), touch(u"b.mp4"_s), touch(u"c.mp4"_s)});
    // Waits for a tool to be launched, so that clear() meets a running probe and not just queued
    // ones.
    QTRY_VERIFY_WITH_TIMEOUT(!m_fakes->calls(u"ffprobe"_s).isEmpty(), 20000);
    m_session->clear();
    QCOMPARE(m_session->model()->rowCount(), 0);
    QCOMPARE(m_session->pending_probes(), 0);
    QCOMPARE(m_session->hint(), DefaultHint);
    QCOMPARE(m_control->status().status_text(), u"待开始"_s);
    for (const FakeCall &call : m_fakes->calls(u"ffprobe"_s))
        QTRY_VERIFY_WITH_TIMEOUT(process_reaped(call.pid), 20000);

    // New rows take only their own results; nothing of the cleared list arrives late.
    const QString quick = touch(u"quick.mp4"_s);
    // An answer with a duration and no streams is enough to fill the new row.
    m_fakes->script(u"ffprobe"_s, u"[when %1]\nout {\"format\":{\"duration\":\"3\"}}\n"_s.arg(quick));
    QSignalSpy changes(m_session->model(), &QAbstractItemModel::dataChanged);
    m_session->add_paths({quick});
    wait_for_probes();
    // The cleared probes' children are gone: whatever they could still say is in the
    // event loop now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(column(FileListModel::ColDuration), QStringList{u"00:00:03"_s});
    // One signal for the one new row; a late result from the cleared list would have added
    // another.
    QCOMPARE(changes.size(), 1);
}

void TestBatchSession::a_run_reports_to_the_rows_and_its_own_root()
{
    const QString a = touch(u"src/a.mp4"_s);
    const QString b = touch(u"src/b.mp4"_s);
    // The first file fails with two error lines, the second reports progress and succeeds. The
    // call to arg() binds to the literal alone, so it does not touch the text of OpenH264Listing.
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing
                                 + u"[when %1]\nerr [aac @ 0x1] Too many channels\nerr Conversion failed!\nexit 1\n"
                                 "[always]\nout out_time_us=4250000\nsleep 300\nout progress=end\ntouch-output\n"_s.arg(a));
    m_session->add_paths({a, b});
    wait_for_probes();
    // Waiting here takes the encoder listing out of the test, so that the start has only its own
    // steps to go through.
    QTRY_VERIFY_WITH_TIMEOUT(m_session->engine().known(), 20000);

    QList<RunOutcome> outcomes;
    connect(m_control, &RunControl::run_finished, this, [&outcomes](const RunOutcome &o) { outcomes << o; });
    const QString root = QDir::toNativeSeparators(m_dir->filePath(u"out"_s));
    m_gate->start({PresetChoice{}, root, false});
    // Even with the engine known, the start does not finish within the call; the preview and the
    // run come once the event loop turns.
    QVERIFY(m_gate->start_pending());
    QTRY_VERIFY_WITH_TIMEOUT(m_control->running(), 20000);
    QCOMPARE(m_previews.size(), 1);
    const RunPlan previewed = m_previews[0];
    QCOMPARE(previewed.root, root);
    QCOMPARE(previewed.items.size(), 2);
    QCOMPARE(previewed.items[0].plannedPath, QDir::toNativeSeparators(root + u"/a_转码.mp4"_s));
    QCOMPARE(previewed.items[1].plannedPath, QDir::toNativeSeparators(root + u"/b_转码.mp4"_s));
    // 4250000 microseconds of ten seconds are 42.5 percent, shown as 42.
    QTRY_COMPARE_WITH_TIMEOUT(column(FileListModel::ColStatus).last(), u"转码中 42%"_s, 20000);
    QCOMPARE(m_session->model()->index(1, FileListModel::ColStatus).data(FileListModel::ToneRole).toInt(),
             int(CellTone::Working));
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 20000);
    // The failed row quotes the line that names the cause, without the "@ 0x1" address, and not
    // the general "Conversion failed!" after it.
    QCOMPARE(column(FileListModel::ColStatus), (QStringList{u"转码失败: [aac] Too many channels"_s, u"完成"_s}));
    // A failed file counts as dealt with, so the total still reaches 100.
    QCOMPARE(m_control->status().total_progress(), 100);
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes[0].root, root);
    QCOMPARE(outcomes[0].summary, u"处理完成：成功 1 个，失败 1 个"_s);
    QVERIFY(!outcomes[0].cancelled);

    // To retry only what failed, the converted rows go.
    m_session->remove_finished();
    QCOMPARE(column(FileListModel::ColName), QStringList{u"a.mp4"_s});
}

void TestBatchSession::a_run_that_may_not_fit_asks_first()
{
    // Reports one volume with 1,000,000 bytes free, whatever path is asked about.
    class SmallDisk : public SpaceSource
    {
    public:
        std::optional<VolumeSpace> volume_of(const QString &) const override { return VolumeSpace{u"disk"_s, 1000000}; }
    };
    m_gate->set_space_source(std::make_unique<SmallDisk>());
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[always]\nout progress=end\ntouch-output\n"_s);
    m_session->add_paths({touch(u"src/a.mp4"_s)});
    wait_for_probes();
    QTRY_VERIFY_WITH_TIMEOUT(m_session->engine().known(), 20000);

    m_spaceAnswer = false;
    const QString root = QDir::toNativeSeparators(m_dir->filePath(u"out"_s));
    m_gate->start({PresetChoice{}, root, false});
    QTRY_COMPARE_WITH_TIMEOUT(m_warnings.size(), 1, 20000);
    // The need worked out: 5,000,000 bits a second for 10 seconds is 6,250,000 bytes, and the
    // 6,312,500 expected is one percent above that. Only 1,000,000 are available, hence the
    // warning.
    const QList<SpaceShortfall> warned = m_warnings[0];
    QCOMPARE(warned.size(), 1);
    QCOMPARE(warned[0].folder, root);
    // Ten seconds of OpenH264 at the short preset's 5000 kbit/s, and no audio.
    QVERIFY2(qAbs(warned[0].needed - 6312500) < 1000, qPrintable(QString::number(warned[0].needed)));
    QCOMPARE(warned[0].available, 1000000);
    // Refusing the warning ends the start altogether: no run, nothing left pending and no output
    // file.
    QVERIFY(!m_control->running());
    QVERIFY(!m_gate->start_pending());
    QVERIFY(!QFile::exists(m_dir->filePath(u"out/a_转码.mp4"_s)));

    // The root was confirmed: only the warning is asked again.
    m_spaceAnswer = true;
    m_gate->start({PresetChoice{}, root, false});
    QTRY_VERIFY_WITH_TIMEOUT(m_control->running(), 20000);
    QCOMPARE(m_warnings.size(), 2);
    QCOMPARE(m_previews.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 20000);
    QVERIFY(QFile::exists(m_dir->filePath(u"out/a_转码.mp4"_s)));
}

void TestBatchSession::removing_rows()
{
    // Checks the model's own consistency at each change it signals and fails the test if rows and
    // signals disagree.
    QAbstractItemModelTester tester(m_session->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList names{u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s, u"d.mp4"_s, u"e.mp4"_s};
    QStringList paths;
    for (const QString &name : names)
        paths << touch(name);
    // ffprobe fails for b.mp4 and d.mp4, is slow for e.mp4 and answers at once for the others. %4
    // stands twice in the script, and arg() fills both places.
    m_fakes->script(u"ffprobe"_s, u"[when %1]\nexit 1\n[when %2]\nexit 1\n[when %3]\nsleep 1500\n%4\n[always]\n%4\n"_s.arg(
                                      paths[1], paths[3], paths[4], TenSeconds));
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[when -i]\nerr not media\n"
                                 "[always]\nhang\n"_s);
    m_session->add_paths(paths);
    // One probe left means that b.mp4 and d.mp4 have been given up by both tools and only e.mp4 is
    // still being read.
    QTRY_COMPARE_WITH_TIMEOUT(m_session->pending_probes(), 1, 20000);

    // Every row read without a duration goes; the one still being read stays.
    m_session->remove_unreadable();
    QCOMPARE(column(FileListModel::ColName), (QStringList{u"a.mp4"_s, u"c.mp4"_s, u"e.mp4"_s}));
    QCOMPARE(m_session->pending_probes(), 1);

    // A selection of rows, one of them still being read: its probe ends with it, and
    // nothing it would have said reaches the rows that are left.
    QSignalSpy changes(m_session->model(), &QAbstractItemModel::dataChanged);
    // Row 2 is e.mp4, whose probe is still running, and row 0 is a.mp4, already read.
    m_session->remove_rows({2, 0});
    QCOMPARE(column(FileListModel::ColName), QStringList{u"c.mp4"_s});
    QCOMPARE(m_session->pending_probes(), 0);
    QCOMPARE(m_session->hint(), DefaultHint);
    for (const FakeCall &call : m_fakes->calls(u"ffprobe"_s))
        QTRY_VERIFY_WITH_TIMEOUT(process_reaped(call.pid), 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // With the tools gone and the event loop drained, no change signal means that e.mp4's result
    // was not written to the row that remains.
    QVERIFY(changes.isEmpty());
    QCOMPARE(column(FileListModel::ColDuration), QStringList{u"00:00:10"_s});

    // During a run the list stays whole.
    QTRY_VERIFY_WITH_TIMEOUT(m_session->engine().known(), 20000);
    m_gate->start({PresetChoice{}, m_dir->filePath(u"out"_s), false});
    QTRY_VERIFY_WITH_TIMEOUT(m_control->running(), 20000);
    m_session->remove_rows({0});
    m_session->remove_unreadable();
    // Two refusals, one for each call, and the row is still there.
    QCOMPARE(m_notices, QStringList(2, u"提示|处理中不能移除文件。"_s));
    QCOMPARE(m_session->model()->rowCount(), 1);
    // The end of a cancelled run is waited for, not assumed to have come when cancel() returns.
    m_control->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 20000);
}

void TestBatchSession::paused_label_holds_for_an_item_that_starts_paused()
{
    const QString a = touch(u"a.mp4"_s);
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing
                                 + u"[always]\nout out_time_us=100000\nsleep 300\ntouch-output\n"_s);
    m_session->add_paths({a});
    wait_for_probes();
    QTRY_VERIFY_WITH_TIMEOUT(m_session->engine().known(), 20000);
    // Paused as soon as the run exists, before the worker has said which item it starts:
    // whatever it says next still reads as paused.
    bool pausedOnce = false;
    // The flag lets the pause happen once only. toggle_pause() switches both ways, so a second
    // call from a later state change would resume the run.
    connect(m_control, &RunControl::run_state_changed, this, [this, &pausedOnce] {
        if (m_control->running() && !pausedOnce) {
            pausedOnce = true;
            m_control->toggle_pause();
        }
    });
    m_gate->start({PresetChoice{}, m_dir->filePath(u"out"_s), false});
    QTRY_VERIFY_WITH_TIMEOUT(m_control->running(), 20000);
    QCOMPARE(m_control->status().status_text(), u"准备中…（已暂停）"_s);
    // The run looks for its first item once the event loop turns.
    QCoreApplication::sendPostedEvents();
    // Only the ending is compared, since the text before it depends on how far the worker has
    // come.
    QVERIFY2(m_control->status().status_text().endsWith(u"（已暂停）"_s), qPrintable(m_control->status().status_text()));
    // The second toggle resumes the run, which then finishes as usual and drops the paused label.
    m_control->toggle_pause();
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 20000);
    QCOMPARE(m_control->status().status_text(), u"处理完成：成功 1 个"_s);
}

void TestBatchSession::a_hung_encoder_listing_still_lets_a_start_answer()
{
    m_fakes->script(u"ffmpeg"_s, u"[always]\nhang\n"_s);
    // init() has already built a Batch while the other script was in place; a new one is made so
    // that its listing meets the tool that hangs.
    make_session();
    // Long enough for the tools to start on a busy machine, short for the test.
    m_session->set_tool_time_limit(8000);
    m_session->engine().set_listing_time_limit(8000);
    m_session->add_paths({touch(u"a.mp4"_s)});
    wait_for_probes();
    m_gate->start({PresetChoice{}, m_dir->filePath(u"out"_s), false});
    // Either the start is still waiting for the listings, or they have already ended and it has
    // answered with a notice.
    QVERIFY(m_gate->start_pending() || !m_notices.isEmpty());
    // The listings end at their limit; the start answers as with no encoder found.
    QTRY_VERIFY_WITH_TIMEOUT(!m_gate->start_pending(), 40000);
    QCOMPARE(m_notices.last(), u"缺少引擎|未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）\n\n"
                               "请确认 ffmpeg 文件夹与程序放在一起（ffmpeg\\bin\\ffmpeg.exe）。"_s);
    QVERIFY(!m_control->running());
    for (const FakeCall &call : m_fakes->calls(u"ffmpeg"_s))
        QTRY_VERIFY_WITH_TIMEOUT(process_reaped(call.pid), 20000);
}

void TestBatchSession::empty_files_are_unreadable_without_a_tool()
{
    QStringList empty;
    // Zero bytes each, unlike the files from touch(). The empty call log checked at the end shows
    // that their size alone settled the matter.
    for (int i = 0; i < 50; ++i)
        empty << make_file(m_dir->filePath(u"empty %1.mp4"_s.arg(i)), QByteArray());
    m_session->add_paths(empty);
    wait_for_probes();
    QCOMPARE(column(FileListModel::ColStatus), QStringList(50, u"无法读取"_s));
    QVERIFY(m_fakes->calls(u"ffprobe"_s).isEmpty());
}

void TestBatchSession::names_that_are_not_text_are_counted()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are always text.");
#else
    // GBK bytes for "测试", as a Windows zip archive leaves them on Linux.
    const QByteArray folder = QFile::encodeName(m_dir->filePath(u"zip"_s));
    QVERIFY(QDir().mkpath(m_dir->filePath(u"zip"_s)));
    // The byte 0xB2 cannot begin a UTF-8 sequence, so the first two names do not decode; the third
    // does, but is no video.
    for (const QByteArray &name : {QByteArray("\xb2\xe2\xca\xd4.mp4"), QByteArray("\xb2\xe2.avi"), QByteArray("notes.txt")}) {
        // The C library takes the name as plain bytes, which a QString could not carry unchanged.
        FILE *file = std::fopen((folder + '/' + name).constData(), "w");
        QVERIFY(file);
        std::fputs("x", file);
        std::fclose(file);
    }
    make_file(m_dir->filePath(u"zip/fine.mp4"_s));
    m_session->add_paths({m_dir->filePath(u"zip"_s)}, true);
    QCOMPARE(column(FileListModel::ColName), QStringList{u"fine.mp4"_s});
    // One notice for the folder, counting the two names that do not decode. notes.txt is not among
    // them.
    QCOMPARE(m_notices.size(), 1);
    QVERIFY2(m_notices.first().contains(u"有 2 个文件"_s), qPrintable(m_notices.first()));

    // Given by name on the command line, a file or a folder, they are counted the same
    // way, and never become rows.
    QByteArray file = folder + "/\xb2\xe2\xca\xd4.mp4";
    QByteArray zipFolder = folder;
    // This folder is never created, so the count rests on its name alone. D1 B9 would pass as
    // UTF-8, but CB needs a continuation byte after it and F5 is not one.
    zipFolder.replace("zip", "\xd1\xb9\xcb\xf5");
    QByteArray fine = QFile::encodeName(m_dir->filePath(u"zip/fine.mp4"_s));
    QByteArray other = QFile::encodeName(make_file(m_dir->filePath(u"other.mkv"_s)));
    char program[] = "quorvane";
    // Laid out as main() receives it: five entries with the program's name, then a null pointer.
    // The entries point into the byte arrays above, which must outlive the call.
    char *argv[] = {program, file.data(), zipFolder.data(), fine.data(), other.data(), nullptr};
    const ProgramArguments given = program_arguments(5, argv);
    QCOMPARE(given.undecodable, 2);
    // The undecodable names are handed over as a number only. Of the two that decode, fine.mp4
    // already has a row, so just other.mkv is added.
    m_session->add_paths(given.names, false, given.undecodable);
    QCOMPARE(column(FileListModel::ColName), (QStringList{u"fine.mp4"_s, u"other.mkv"_s}));
    QCOMPARE(m_notices.size(), 2);
    QVERIFY2(m_notices.last().contains(u"有 2 个文件"_s), qPrintable(m_notices.last()));
    // Qt's removal cannot see them either.
    for (const QByteArray &name : {QByteArray("\xb2\xe2\xca\xd4.mp4"), QByteArray("\xb2\xe2.avi")})
        QCOMPARE(std::remove((folder + '/' + name).constData()), 0);
#endif
}

void TestBatchSession::rows_on_screen_are_read_first()
{
    m_fakes->script(u"ffprobe"_s, u"[always]\nsleep 100\n"_s + TenSeconds + u'\n');
    QStringList paths;
    // The numbers are padded to four digits, so name order and number order agree and row 330 is
    // 0330.mp4.
    for (int i = 0; i < 3000; ++i)
        paths << touch(u"many/%1.mp4"_s.arg(i, 4, 10, QChar(u'0')));
    m_session->add_paths(paths);
    QTRY_VERIFY_WITH_TIMEOUT(!m_fakes->calls(u"ffprobe"_s).isEmpty(), 20000);
    // A jump far down the list: the rows now on screen are read before those above them
    // that were never shown.
    m_session->show_rows(330, 350);
    // A row counts as read once its item holds a probe result, whatever that result says.
    const auto probed = [this](int row) { return m_session->files().item(row).probe.has_value(); };
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int row = 330; row <= 350; ++row) {
                if (!probed(row))
                    return false;
            }
            return true;
        }(),
        60000);
    // Read from the top down, rows 200 and 300 would have come before row 330; that they are still
    // unread shows that the visible rows jumped the queue.
    QVERIFY(!probed(200));
    QVERIFY(!probed(300));
}

// Runs on a QCoreApplication: the session needs an event loop but no display.
QTEST_GUILESS_MAIN(TestBatchSession)
#include "tst_batch_session.moc"
