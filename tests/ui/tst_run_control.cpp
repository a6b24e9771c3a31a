#include "fake_tools.h"
#include "list/batch_session.h"
#include "run/run_control.h"
#include "preview_dialog.h"
#include "preview_rows.h"
#include "failure_reason.h"
#include "window_fixture.h"
#include "window_parts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The fake ffmpeg plays each transcode by the source name in its arguments.
class TestRunControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void preview_dialog_layout();
    void start_refusals();
    void preview_rows();
    void preview_gate();
    void a_small_disk_is_warned_of();
    void planning_failure();
    void run_statuses_bar_and_summary();
    void pause_resume_and_cancel();
    void a_row_is_not_done_until_its_output_is_checked();
    void two_at_once_in_the_window();
    // Qt Test pairs this slot with the function of the same name without _data, and runs that
    // function once for each row, with init() and cleanup() around every row.
    void a_cancel_reads_as_a_cancel_data();
    void a_cancel_reads_as_a_cancel();
    void files_added_during_a_run_are_not_processed();
    void completion_box_opens_the_root_of_the_run();
    void closing_during_a_run_leaves_no_child();

private:
    // The widgets are looked up on each call rather than kept, because the window they belong to
    // lasts for one test only.
    QPushButton *start() const { return part<QPushButton>(m_ui.window, "startButton"); }
    QPushButton *pause() const { return part<QPushButton>(m_ui.window, "pauseButton"); }
    QPushButton *cancel() const { return part<QPushButton>(m_ui.window, "cancelButton"); }
    QLabel *status() const { return part<QLabel>(m_ui.window, "statusLabel"); }
    QProgressBar *bar() const { return part<QProgressBar>(m_ui.window, "totalBar"); }
    QString add_clip(const QString &name);
    // Where mode A puts `relative` (below the scratch folder) under the output root.
    QString mirrored(const QString &relative) const;
    // One text per row in list order, so first() is the clip that was added first.
    QStringList statuses() const;

    // Declared before m_ui, so it is destroyed after it: the window fixture goes while the fake
    // tools still exist.
    std::unique_ptr<FakeTools> m_fakes;
    WindowFixture m_ui;
};

void TestRunControl::initTestCase()
{
    m_fakes = std::make_unique<FakeTools>();
}

// Runs before every test and data row, and puts both scripts back, since tests replace them
// freely. The replacements further down leave out OpenH264Listing, and are set only after
// wait_until_ready().
void TestRunControl::init()
{
    // The duration of 2.0 seconds is the base of the percentages in this file: out_time_us=500000
    // is 0.5 of 2.0 seconds, shown as 25%.
    m_fakes->script(u"ffprobe"_s, uR"([always]
out {"streams":[{"codec_type":"video","width":640,"height":360}],"format":{"duration":"2.0"}}
)"_s);
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing
                                 + u"[always]\nout out_time_us=1000000\nout progress=end\ntouch-output\n"_s);
    // One file at a time gives the runs a fixed order, which the checks on the status label and
    // the bar rely on. Tests that need two at once replace the machine's figures themselves.
    m_ui.open(WindowFixture::OwnOutputFolder | WindowFixture::OneAtATime);
}

void TestRunControl::cleanup()
{
    m_ui.close();
    // The log outlives the window. Without this, calls() in a later test would still list the
    // transcodes of an earlier one, and the checks that no child was started would fail.
    m_fakes->clear_log(u"ffmpeg"_s);
}

// Writes a small real file under src in the scratch folder, making any folders in the name, and
// adds it to the list. Its probe is still to be answered on return, so a test that wants to start
// a run calls wait_until_ready() first.
QString TestRunControl::add_clip(const QString &name)
{
    const QString path = m_ui.dir->filePath(u"src/"_s + name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("source");
    file.close();
    m_ui.window->session()->add_paths({path});
    return path;
}

// Builds the expected path by putting the scratch folder's whole absolute path below the output
// root. With a scratch folder /tmp/x, src/a.mp4 becomes /tmp/x/out/tmp/x/src/a.mp4.
QString TestRunControl::mirrored(const QString &relative) const
{
    // The source's folders without their drive.
    QString folders = QDir(m_ui.dir->path()).absolutePath();
    // A drive cannot be part of a folder name, so C:/tmp/x counts as /tmp/x. A path without a
    // colon in second place is left whole.
    if (folders.size() > 1 && folders.at(1) == u':')
        folders = folders.mid(2);
    return m_ui.dir->filePath(u"out"_s) + folders + u'/' + relative;
}

QStringList TestRunControl::statuses() const
{
    return shown_statuses(m_ui.window);
}

// The dialog is never executed: its widgets exist once it is constructed, and clicking OK is
// enough to set result(). The empty middle row must survive as a blank line, as the preview uses
// one to separate its two halves.
void TestRunControl::preview_dialog_layout()
{
    PreviewDialog dialog({u"row one"_s, QString(), u"row three"_s});
    QCOMPARE(dialog.windowTitle(), u"确认输出参数"_s);
    QCOMPARE(dialog.findChild<QLabel *>()->text(), u"即将批量处理，以下为输出参数预览（以第一个文件为例）："_s);
    auto *text = dialog.findChild<QPlainTextEdit *>();
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), u"row one\n\nrow three"_s);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), u"确认开始"_s);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), u"返回修改"_s);
    buttons->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// The two refusals come in turn: an empty list, then a list whose file is not yet probed. Neither
// gets as far as the preview, and start stays enabled so that the user can try again.
void TestRunControl::start_refusals()
{
    press_start(m_ui.window);
    QCOMPARE(m_ui.prompts->shown, QStringList{u"提示|请先导入视频文件。"_s});

    // A file still being read.
    m_fakes->script(u"ffprobe"_s, u"[always]\nsleep 400\nout {\"format\":{\"duration\":\"3\"}}\n"_s);
    // There is no wait_until_ready() here on purpose. The probe sleeps before it answers, so the
    // press that follows finds the file unread.
    m_ui.window->session()->add_paths({make_file(m_ui.dir->filePath(u"a.mp4"_s))});
    press_start(m_ui.window);
    // The list of prompts keeps growing through a test, so mid(1) skips the one from the empty
    // list.
    QCOMPARE(m_ui.prompts->shown.mid(1), QStringList{u"提示|正在读取视频信息，请稍等片刻再开始。"_s});
    QVERIFY(m_ui.prompts->previews.isEmpty());
    QVERIFY(start()->isEnabled());
}

void TestRunControl::preview_rows()
{
    add_clip(u"first clip.mov"_s);
    add_clip(u"second.avi"_s);
    QVERIFY(m_ui.wait_until_ready());
    part<QRadioButton>(m_ui.window, "presetCustom")->click();
    part<QComboBox>(m_ui.window, "formatBox")->setCurrentIndex(1);
    // Declining each preview keeps a run from starting, so the next press shows a new preview with
    // the changed settings.
    m_ui.prompts->acceptPreview = false;
    press_start(m_ui.window);
    const QString root = QDir::toNativeSeparators(m_ui.dir->filePath(u"out"_s));
    QCOMPARE(m_ui.prompts->previews.size(), 1);
    QCOMPARE(m_ui.prompts->previews[0], (QStringList{u"输出文件夹："_s + root, u"输出格式：mkv"_s, u"视频编码：H.264（libopenh264）"_s,
                                                  QString(), u"预览文件：first clip.mov"_s,
                                                  u"原尺寸：640x360    原时长：00:00:02"_s,
                                                  u"输出文件：first clip_转码.mkv"_s, u"共 2 个文件"_s}));

    part<QComboBox>(m_ui.window, "codecBox")->setCurrentIndex(1);
    press_start(m_ui.window);
    // Rows are picked by position: 0 is the folder, 1 the format, 2 the codec, 3 the blank line, 4
    // the file, 5 its size and length, 6 the output and 7 the count. A new row in the middle
    // shifts these indexes.
    QCOMPARE(m_ui.prompts->previews[1][2], u"视频编码：原编码流复制（仅改封装）"_s);

    // A first file without a frame size.
    RunPlan plan;
    RunItem first;
    first.file = list_item(1, u"/a/b.mp4"_s, PathFlavor::Posix);
    // The two empty optionals are the missing frame size, which must read as unknown, while the
    // 2.0 seconds beside them still give 00:00:02.
    first.file.probe = ProbeResult{2.0, std::nullopt, std::nullopt, 10, {}, {}};
    first.plannedPath = u"/r/b_转码.mp4"_s;
    plan.items = {first};
    plan.root = u"/r"_s;
    // The leading :: is needed: inside this class the plain name means the test method, which
    // hides the free function.
    QCOMPARE(::preview_rows(plan)[5], u"原尺寸：未知    原时长：00:00:02"_s);

    // The format box was set to mkv for the custom preset. Under this preset the preview says mp4,
    // so that choice no longer counts.
    part<QRadioButton>(m_ui.window, "presetHd")->click();
    press_start(m_ui.window);
    QCOMPARE(m_ui.prompts->previews[2][1], u"输出格式：mp4"_s);
}

// The preview is asked for until it is accepted, and then again only when the output root changes.
// The count goes 1, 2 for the two refusals, 3 for the acceptance, stays 3 for a new preset and
// mode, and becomes 4 for a new folder.
void TestRunControl::preview_gate()
{
    add_clip(u"a.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    m_ui.prompts->acceptPreview = false;
    press_start(m_ui.window);
    press_start(m_ui.window);
    QCOMPARE(m_ui.prompts->previews.size(), 2);
    QVERIFY(!m_ui.window->run_control()->running());
    // Declining leaves the disk as it was, and starts nothing.
    QVERIFY(!QFileInfo::exists(m_ui.dir->filePath(u"out"_s)));
    // The log may hold other ffmpeg calls, such as the one for the encoder listing. Only a
    // transcode carries -progress, so that argument is what must be absent.
    for (const FakeCall &call : m_fakes->calls(u"ffmpeg"_s))
        QVERIFY(!call.args.contains(u"-progress"_s));

    m_ui.prompts->acceptPreview = true;
    press_start(m_ui.window);
    QCOMPARE(m_ui.prompts->previews.size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);

    // Same root, another preset and mode: straight to the run.
    part<QRadioButton>(m_ui.window, "presetHd")->click();
    part<QRadioButton>(m_ui.window, "modeFlat")->click();
    press_start(m_ui.window);
    QCOMPARE(m_ui.prompts->previews.size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);

    part<QLineEdit>(m_ui.window, "outputFolderEdit")->setText(m_ui.dir->filePath(u"elsewhere"_s));
    press_start(m_ui.window);
    QCOMPARE(m_ui.prompts->previews.size(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
}

void TestRunControl::a_small_disk_is_warned_of()
{
    class SmallDisk : public SpaceSource
    {
    public:
        // Answers the same for any path. The 500 * 1024 bytes read as 500.0 KB, below the
        // estimate: 5000 kbit/s for 2 seconds is 1,250,000 bytes, or about 1.19 in units of 1024 *
        // 1024, shown as 1.2 MB.
        std::optional<VolumeSpace> volume_of(const QString &) const override { return VolumeSpace{u"disk"_s, 500 * 1024}; }
    };
    // Has to be in place before the press, which is when the space is compared with the estimate.
    m_ui.window->start_gate()->set_space_source(std::make_unique<SmallDisk>());
    add_clip(u"a.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    m_ui.prompts->startDespiteSpace = false;
    press_start(m_ui.window);
    // Two seconds at the short preset's 5000 kbit/s.
    QCOMPARE(m_ui.prompts->spaceWarnings,
             QStringList{u"预计需要约 1.2 MB，但输出文件夹 %1 所在的磁盘只剩 500.0 KB。\n\n"
                         "空间不够时，写到一半的文件会失败。可以返回清理磁盘或换一个输出文件夹，也可以仍然开始。"_s.arg(
                             QDir::toNativeSeparators(m_ui.dir->filePath(u"out"_s)))});
    QVERIFY(!m_ui.window->run_control()->running());

    m_ui.prompts->startDespiteSpace = true;
    press_start(m_ui.window);
    // Going back is not remembered, and neither is the warning: the second press warns again, and
    // this time the run goes ahead.
    QCOMPARE(m_ui.prompts->spaceWarnings.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(statuses(), QStringList{u"完成"_s});
}

void TestRunControl::planning_failure()
{
    add_clip(u"a.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    QFile blocker(m_ui.dir->filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The output folder is set to the path of an existing plain file, so creating a folder there
    // must fail.
    part<QLineEdit>(m_ui.window, "outputFolderEdit")->setText(blocker.fileName());
    press_start(m_ui.window);
    // Told once the user has agreed, before any child starts.
    QCOMPARE(m_ui.prompts->previews.size(), 1);
    QCOMPARE(m_ui.prompts->shown.size(), 1);
    // Only the start of the message is compared, since what follows it is not fixed here; the
    // whole text is printed if the check fails.
    QVERIFY2(m_ui.prompts->shown[0].startsWith(u"错误|无法创建输出文件夹："_s), qPrintable(m_ui.prompts->shown[0]));
    QVERIFY(!m_ui.window->run_control()->running());
    for (const FakeCall &call : m_fakes->calls(u"ffmpeg"_s))
        QVERIFY(!call.args.contains(u"-progress"_s));
    // A failed start must not cost the user the list.
    QCOMPARE(shown_model(m_ui.window)->rowCount(), 1);
}

void TestRunControl::run_statuses_bar_and_summary()
{
    const QString a = add_clip(u"a.mp4"_s);
    const QString b = add_clip(u"b.mp4"_s);
    const QString c = add_clip(u"c.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    // The section naming b fails it with a known ffmpeg message, and a and c take the other one.
    // arg(b) fills both places marked %1. The sleep holds a and c at 0.85 of 2.0 seconds long
    // enough for the polls below to see 42%.
    m_fakes->script(u"ffmpeg"_s, u"[when %1]\nerr %1: Invalid data found when processing input\nerr Conversion failed!\nexit 1\n"
                                 "[always]\nout out_time_us=850000\nsleep 1000\nout progress=end\ntouch-output\n"_s.arg(b));
    QList<int> barValues;
    // Connected before the start so that no step is missed. The signal comes only when the value
    // changes, so the bar's 0 at the start is not in the list.
    connect(bar(), &QProgressBar::valueChanged, this, [&barValues](int value) { barValues << value; });
    press_start(m_ui.window);
    QVERIFY(m_ui.window->run_control()->running());
    QVERIFY(!start()->isEnabled());
    QVERIFY(pause()->isEnabled());
    QVERIFY(cancel()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), u"正在处理：a.mp4"_s, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(statuses().first(), u"转码中 42%"_s, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);

    // Each file's share moves with its progress.
    QCOMPARE(barValues, (QList<int>{14, 33, 66, 80, 100}));
    // A known cause reads in plain words; ffmpeg's own line is the cell's tooltip.
    QCOMPARE(statuses(), (QStringList{u"完成"_s, u"转码失败: 源文件已损坏，或其中的视频格式无法解码。"_s, u"完成"_s}));
    const QAbstractItemModel *shown = shown_model(m_ui.window);
    QCOMPARE(shown->index(1, FileListModel::ColStatus).data(Qt::ToolTipRole).toString(),
             error_tail(b + u": Invalid data found when processing input"_s));
    QCOMPARE(shown->index(0, FileListModel::ColStatus).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
    QCOMPARE(shown->index(1, FileListModel::ColStatus).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(status()->text(), u"处理完成：成功 2 个，失败 1 个"_s);
    QVERIFY(start()->isEnabled());
    QVERIFY(!pause()->isEnabled());
    QVERIFY(!cancel()->isEnabled());
    const QString root = QDir::toNativeSeparators(m_ui.dir->filePath(u"out"_s));
    QCOMPARE(m_ui.prompts->shown.last(), u"处理完成|处理完成：成功 2 个，失败 1 个\n\n输出文件夹：\n"_s + root);
    // Mode A mirrors the source folders below the root.
    QVERIFY(QFile::exists(mirrored(u"src/a_转码.mp4"_s)));
    Q_UNUSED(c);
    Q_UNUSED(a);

    // The next start resets every status cell to "等待" before running again.
    m_fakes->script(u"ffmpeg"_s, u"[always]\nsleep 400\ntouch-output\n"_s);
    press_start(m_ui.window);
    QCOMPARE(statuses(), QStringList(3, u"等待"_s));
    QCOMPARE(bar()->value(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
}

void TestRunControl::pause_resume_and_cancel()
{
    const QString a = add_clip(u"a.mp4"_s);
    add_clip(u"b.mp4"_s);
    add_clip(u"c.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    // The first file reports 25% and then hangs, so the run stays on it until the cancel; b and c
    // are never reached.
    m_fakes->script(u"ffmpeg"_s, u"[when %1]\nout out_time_us=500000\nhang\n[always]\ntouch-output\n"_s.arg(a));
    press_start(m_ui.window);
    QTRY_COMPARE_WITH_TIMEOUT(statuses().first(), u"转码中 25%"_s, 20000);

    pause()->click();
    QCOMPARE(pause()->text(), u"继续"_s);
    QCOMPARE(status()->text(), u"正在处理：a.mp4（已暂停）"_s);
    const qint64 pid = m_fakes->pid_for(u"ffmpeg"_s, a);
    // 'T' is the state Linux gives a stopped process. The button and label change at once, but the
    // child's state is polled, as the stop takes effect on its own time.
    QTRY_COMPARE_WITH_TIMEOUT(process_state(pid), 'T', 20000);
    pause()->click();
    QCOMPARE(pause()->text(), u"暂停"_s);
    QCOMPARE(status()->text(), u"正在处理：a.mp4"_s);
    QTRY_VERIFY_WITH_TIMEOUT(process_state(pid) != 'T', 20000);

    // Cancelling from the paused state is the harder case. The cancel button goes dead so it
    // cannot be pressed twice, while pause stays usable and still offers to continue.
    pause()->click();
    cancel()->click();
    QVERIFY(!cancel()->isEnabled());
    QVERIFY(pause()->isEnabled());
    QCOMPARE(pause()->text(), u"继续"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(statuses(), (QStringList{u"已取消"_s, u"等待"_s, u"等待"_s}));
    // The cancelled file counts as one failure. The two that never started count as neither
    // success nor failure and keep their waiting status.
    QCOMPARE(m_ui.prompts->shown.last(), u"已取消|处理完成：成功 0 个，失败 1 个（已取消）"_s);
    QCOMPARE(pause()->text(), u"暂停"_s);
    // Paused when cancelled, the child is resumed to finish its file, and then goes.
    QTRY_VERIFY_WITH_TIMEOUT(process_reaped(pid), 20000);
}

// The transcode itself ends normally here, but the row must still read as transcoding while the
// probe of its output is unanswered.
void TestRunControl::a_row_is_not_done_until_its_output_is_checked()
{
    const QString a = add_clip(u"a.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    // The output's probe is the check: it does not answer.
    m_fakes->script(u"ffprobe"_s, u"[when %1]\nout {\"streams\":[{\"codec_type\":\"video\",\"width\":640,"
                                  "\"height\":360}],\"format\":{\"duration\":\"2.0\"}}\n[always]\nhang\n"_s.arg(a));
    press_start(m_ui.window);
    // The last probe being for a path other than the source shows that the check of the output has
    // begun. Reading the status before that would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!m_fakes->calls(u"ffprobe"_s).isEmpty() && m_fakes->calls(u"ffprobe"_s).last().args.last() != a,
                             20000);
    QCOMPARE(statuses(), QStringList{u"转码中…"_s});
    // The probe hangs for good, so this also shows that a cancel ends a run that is waiting on the
    // check.
    cancel()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
}

void TestRunControl::two_at_once_in_the_window()
{
    // Four cores allow two transcodes at once, in place of the single one the window was opened
    // with. It is set before the start, which is when the figures are needed.
    m_ui.window->start_gate()->set_machine([] { return MachineResources{4, 0}; });
    const QString a = add_clip(u"a.mp4"_s);
    const QString b = add_clip(u"b.mp4"_s);
    add_clip(u"c.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    m_fakes->script(u"ffmpeg"_s, u"[when %1]\nout out_time_us=500000\nhang\n"
                                 "[when %2]\nout out_time_us=1500000\nhang\n[always]\ntouch-output\n"_s.arg(a, b));
    press_start(m_ui.window);
    QTRY_COMPARE_WITH_TIMEOUT(statuses(), (QStringList{u"转码中 25%"_s, u"转码中 75%"_s, u"等待"_s}), 20000);
    // The whole text: where the label is narrow, the names give way.
    QCOMPARE(status()->toolTip(), u"正在处理：a.mp4、b.mp4"_s);
    // The files in progress add up: (25 + 75 + 0) / 3 = 33.
    QCOMPARE(bar()->value(), 33);

    pause()->click();
    QCOMPARE(status()->toolTip(), u"正在处理：a.mp4、b.mp4（已暂停）"_s);
    const qint64 first = m_fakes->pid_for(u"ffmpeg"_s, a);
    const qint64 second = m_fakes->pid_for(u"ffmpeg"_s, b);
    // One pause must stop both children, so both states are checked together, and again after the
    // resume.
    QTRY_VERIFY_WITH_TIMEOUT(process_state(first) == 'T' && process_state(second) == 'T', 20000);
    pause()->click();
    QTRY_VERIFY_WITH_TIMEOUT(process_state(first) != 'T' && process_state(second) != 'T', 20000);

    cancel()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(statuses(), (QStringList{u"已取消"_s, u"已取消"_s, u"等待"_s}));
    QCOMPARE(m_ui.prompts->shown.last(), u"已取消|处理完成：成功 0 个，失败 2 个（已取消）"_s);
    QTRY_VERIFY_WITH_TIMEOUT(process_reaped(first) && process_reaped(second), 20000);
}

// In both rows no file is left waiting when cancel is pressed. The run then ends with nothing
// skipped, and must still report a cancel rather than a normal end.
void TestRunControl::a_cancel_reads_as_a_cancel_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("files");
    QTest::newRow("the last of one at a time") << 1 << 1;
    QTest::newRow("two files, two at once") << 4 << 2;
}

void TestRunControl::a_cancel_reads_as_a_cancel()
{
    QFETCH(int, cores);
    QFETCH(int, files);
    m_ui.window->start_gate()->set_machine([cores] { return MachineResources{cores, 0}; });
    for (int i = 0; i < files; ++i)
        add_clip(u"%1.mp4"_s.arg(i));
    QVERIFY(m_ui.wait_until_ready());
    m_fakes->script(u"ffmpeg"_s, u"[always]\nout out_time_us=500000\nhang\n"_s);
    press_start(m_ui.window);
    // Waiting until every row shows 25% makes sure that all the files are running, so none can be
    // left as waiting after the cancel.
    QTRY_COMPARE_WITH_TIMEOUT(statuses(), QStringList(files, u"转码中 25%"_s), 20000);
    cancel()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(statuses(), QStringList(files, u"已取消"_s));
    QCOMPARE(m_ui.prompts->shown.last(), u"已取消|处理完成：成功 0 个，失败 %1 个（已取消）"_s.arg(files));
}

void TestRunControl::files_added_during_a_run_are_not_processed()
{
    const QString a = add_clip(u"a.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    // The sleep keeps the run going while the second file is added and probed.
    m_fakes->script(u"ffmpeg"_s, u"[when %1]\nsleep 800\ntouch-output\n[always]\ntouch-output\n"_s.arg(a));
    press_start(m_ui.window);
    const QString late = add_clip(u"late.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(statuses(), (QStringList{u"完成"_s, u"等待"_s}));
    // A pid of 0 means that no ffmpeg call was made for the late file, which is stronger than its
    // status still reading as waiting.
    QCOMPARE(m_fakes->pid_for(u"ffmpeg"_s, late), 0);
}

void TestRunControl::completion_box_opens_the_root_of_the_run()
{
    const QString a = add_clip(u"a.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    m_fakes->script(u"ffmpeg"_s, u"[when %1]\nsleep 600\ntouch-output\n"_s.arg(a));
    m_ui.prompts->openFolder = true;
    // Opening the folder is made to fail, so a second prompt with the path to visit follows the
    // completion box. That is why the box is read with at(0) and the hint with last().
    m_ui.prompts->openFolderWorks = false;
    press_start(m_ui.window);
    // Edited during the run: the box still names and opens where the run wrote.
    part<QLineEdit>(m_ui.window, "outputFolderEdit")->setText(m_ui.dir->filePath(u"later"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    const QString root = QDir::toNativeSeparators(m_ui.dir->filePath(u"out"_s));
    QCOMPARE(m_ui.prompts->opened, QStringList{root});
    QVERIFY(m_ui.prompts->shown.at(0).endsWith(u"输出文件夹：\n"_s + root));
    QCOMPARE(m_ui.prompts->shown.last(), u"提示|无法自动打开，请手动前往：\n"_s + root);
}

void TestRunControl::closing_during_a_run_leaves_no_child()
{
    const QString a = add_clip(u"a.mp4"_s);
    QVERIFY(m_ui.wait_until_ready());
    m_fakes->script(u"ffmpeg"_s, u"[when %1]\nout out_time_us=500000\nhang\n"_s.arg(a));
    m_ui.window->show();
    press_start(m_ui.window);
    QTRY_COMPARE_WITH_TIMEOUT(statuses().first(), u"转码中 25%"_s, 20000);
    const qint64 pid = m_fakes->pid_for(u"ffmpeg"_s, a);
    QVERIFY(process_alive(pid));
    // The window goes at once; the child finishes its file and is reaped once gone.
    QVERIFY(m_ui.window->close());
    // The run counts as over as soon as the window closes, but the child is still held by
    // finishing(), which is why that is not idle yet.
    QVERIFY(!m_ui.window->run_control()->running());
    QVERIFY(!m_ui.window->run_control()->finishing().idle());
    QTRY_VERIFY_WITH_TIMEOUT(process_reaped(pid), 20000);
    // Whatever the end of the run would have shown comes through the event loop.
    QCoreApplication::sendPostedEvents();
    // No completion or cancel box may appear for a window that is already closed. The posted
    // events are delivered first, so that a late one would be counted.
    QCOMPARE(m_ui.prompts->shown.size(), 0);
}

QTEST_MAIN(TestRunControl)
#include "tst_run_control.moc"
