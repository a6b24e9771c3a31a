/*
 * Drives the main window through probes and conversions that fail, using fake ffprobe and ffmpeg
 * tools whose behaviour is scripted as text. init() installs scripts under which everything
 * succeeds and opens a new window; a test then replaces a script to get the failure it needs,
 * before it adds the files concerned. Files go in through the session or the folder button, the
 * probes are waited for, and the run is started. The outcome is read from the table cells, from
 * the boxes the scripted prompts recorded, and from the text of the error details.
 */
#include "list/batch_session.h"
#include "run/run_control.h"
#include "error_details_dialog.h"
#include "fake_tools.h"
#include "window_fixture.h"
#include "window_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The script line with which the fake ffprobe reports a readable file. The duration of two seconds
// is part of the tests: the cancel test derives its percentage from it.
const QString Readable = uR"(out {"streams":[{"codec_type":"video","width":640,"height":360}],"format":{"duration":"2.0"}})"_s;

} // namespace

// Failures a user can read and get past: unreadable files marked and removed, a failed
// file's details, long messages that keep the names readable, and a cancel that a pause
// cannot hold up.
class TestFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unreadable_file_is_marked_and_removed_and_the_run_goes_on();
    void context_menu_removes_every_unreadable_row();
    void failed_row_shows_its_details();
    void details_dialog();
    void long_status_keeps_the_names_readable();
    void cancel_then_pause_ends_cancelled();

private:
    QString touch(const QString &relative);
    QTableView *table() const { return part<QTableView>(m_ui.window, "fileTable"); }

    // Outlives the single tests, so a script replaced by one test would still be there for the
    // next; init() therefore sets both scripts again.
    std::unique_ptr<FakeTools> m_fakes;
    WindowFixture m_ui;
};

void TestFailures::initTestCase()
{
    m_fakes = std::make_unique<FakeTools>();
}

void TestFailures::init()
{
    m_fakes->script(u"ffprobe"_s, u"[always]\n"_s + Readable + u'\n');
    // The [always] section answers the calls that no earlier section matched, here the
    // conversions, which report their end and create the output.
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing
                                 + u"[always]\nout progress=end\ntouch-output\n"_s);
    // With one conversion at a time the cancel test can rely on its second file still waiting.
    m_ui.open(WindowFixture::OwnOutputFolder | WindowFixture::OneAtATime);
    // The long status test compares column widths with the viewport, so the window needs a
    // definite size and must really be laid out.
    m_ui.window->resize(900, 600);
    m_ui.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_ui.window));
}

void TestFailures::cleanup()
{
    m_ui.close();
}

QString TestFailures::touch(const QString &relative)
{
    return make_file(m_ui.dir->filePath(relative));
}

void TestFailures::unreadable_file_is_marked_and_removed_and_the_run_goes_on()
{
    // A text file named like a video, next to a good one that takes a moment to read.
    const QString bad = touch(u"src/a_notes.mkv"_s);
    const QString good = touch(u"src/good.mp4"_s);
    // The three second sleep holds the good file in the probing state while the bad one is already
    // marked, which leaves time for the first press of the start button. Both literals join before
    // arg() runs, so %1 and %2 are filled across the sections.
    m_fakes->script(u"ffprobe"_s, u"[when %1]\nerr Invalid data found when processing input\nexit 1\n"
                                  "[always]\nsleep 3000\n%2\n"_s.arg(bad, Readable));
    // Here arg() applies to the literal only, not to the listing in front of it. The conversion of
    // the good file has to fall through to [always]; if it matched the failing section, the run
    // could not end with 完成.
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing
                                 + u"[when -hide_banner]\nerr %1: Invalid data found when processing input\nexit 1\n"
                                 "[always]\nout progress=end\ntouch-output\n"_s.arg(bad));
    m_ui.prompts->directory = m_ui.dir->filePath(u"src"_s);
    part<QPushButton>(m_ui.window, "addFolderButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(shown_statuses(m_ui.window).first(), u"无法读取"_s, 20000);
    const QModelIndex badStatus = shown_model(m_ui.window)->index(0, FileListModel::ColStatus);
    QCOMPARE(badStatus.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    // While the good file is still read, the old answer; then the reason.
    auto *start = part<QPushButton>(m_ui.window, "startButton");
    start->click();
    QVERIFY(m_ui.wait_until_ready());
    start->click();
    // A recorded box is its title and text joined by a bar. Comparing the whole list also shows
    // that neither press raised another box.
    QCOMPARE(m_ui.prompts->shown, (QStringList{u"提示|正在读取视频信息，请稍等片刻再开始。"_s,
                                            u"提示|有 1 个文件无法读取（已标红），请先将其移出列表再开始。"_s}));

    table()->setFocus();
    table()->selectRow(0);
    QTest::keyClick(table(), Qt::Key_Delete);
    QCOMPARE(shown_column(m_ui.window, FileListModel::ColName), QStringList{u"good.mp4"_s});
    // The good file has moved up to index 0, so the failure must have left with its row and not
    // stayed behind at the index.
    QVERIFY(m_ui.window->session()->files().failed_state(0) == nullptr);

    press_start(m_ui.window);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(shown_statuses(m_ui.window), QStringList{u"完成"_s});
    // The two refused presses did not get as far as a preview; only the real start did.
    QCOMPARE(m_ui.prompts->previews.size(), 1);
}

void TestFailures::context_menu_removes_every_unreadable_row()
{
    const QStringList paths{touch(u"a.mp4"_s), touch(u"b.mp4"_s), touch(u"c.mp4"_s), touch(u"d.mp4"_s)};
    // Rows 0 and 2 fail, so they are not neighbours. Once a.mp4 is gone, c.mp4 sits at index 1,
    // and a removal that kept using the old indexes would take d.mp4 instead.
    m_fakes->script(u"ffprobe"_s, u"[when %1]\nexit 1\n[when %2]\nexit 1\n[always]\n%3\n"_s.arg(paths[0], paths[2], Readable));
    m_ui.window->session()->add_paths(paths);
    QVERIFY(m_ui.wait_until_ready());

    QStringList offered;
    // Has to be queued before the menu is requested: the request returns only after the menu has
    // closed, and this callback, run by the menu's event loop, is what closes it. That also makes
    // it sound to capture the local list by reference.
    QTimer::singleShot(0, this, [&offered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions())
            offered << action->text() + (action->isEnabled() ? QString() : u" (off)"_s);
        // Triggering an action from code does not close the menu, so it is closed separately.
        menu->actions().at(1)->trigger();
        menu->close();
    });
    // The request lands on b.mp4, a readable row, with nothing selected. That is why removing the
    // selection and showing details are both offered disabled.
    emit table()->customContextMenuRequested(table()->visualRect(shown_model(m_ui.window)->index(1, 0)).center());
    QCOMPARE(offered, (QStringList{u"移除所选 (off)"_s, u"移除无法读取的文件"_s, u"移除已完成的文件"_s,
                                   u"查看错误详情 (off)"_s}));
    QCOMPARE(shown_column(m_ui.window, FileListModel::ColName), (QStringList{u"b.mp4"_s, u"d.mp4"_s}));

    // Several selected rows go with one key press.
    table()->setFocus();
    table()->selectAll();
    QTest::keyClick(table(), Qt::Key_Delete);
    QCOMPARE(shown_model(m_ui.window)->rowCount(), 0);
}

void TestFailures::failed_row_shows_its_details()
{
    const QString clip = touch(u"src/broken.webm"_s);
    QString script = OpenH264Listing + u"[always]\n"_s;
    for (int line = 1; line <= 80; ++line)
        script += u"err [vp9 @ 0x1] line %1\n"_s.arg(line);
    m_fakes->script(u"ffmpeg"_s, script + u"exit 1\n"_s);
    m_ui.window->session()->add_paths({clip});
    QVERIFY(m_ui.wait_until_ready());
    press_start(m_ui.window);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    // The status cell takes the last error line and drops the address from its [vp9 @ 0x1] prefix;
    // the details further down keep the line as it was printed.
    QCOMPARE(shown_statuses(m_ui.window), QStringList{u"转码失败: [vp9] line 80"_s});

    emit table()->doubleClicked(shown_model(m_ui.window)->index(0, FileListModel::ColName));
    QCOMPARE(m_ui.prompts->details.size(), 1);
    const QString text = ErrorDetailsDialog::details_text(m_ui.prompts->details.first());
    QVERIFY(text.startsWith(u"源文件："_s + QDir::toNativeSeparators(clip) + u'\n'));
    QVERIFY(text.contains(u" -progress pipe:1 -y -i "_s + QDir::toNativeSeparators(clip) + u' '));
    QVERIFY(text.contains(u"scale='"_s));
    QVERIFY(text.contains(u"\n退出状态：退出代码 1\n"_s));
    QVERIFY(text.contains(u"错误输出（最后 50 行）：\n[vp9 @ 0x1] line 31\n"_s));
    QVERIFY(text.endsWith(u"line 80"_s));
    QVERIFY(!text.contains(u"line 30\n"_s));
}

void TestFailures::details_dialog()
{
    // A cause we know opens the details with its sentence.
    ItemState failed(ItemPhase::Failed);
    failed.failure = {FailureCause::DiskFull, {}};
    failed.details = {{}, u"/v/a.mp4"_s, {u"/app/ffmpeg"_s, u"-i"_s, u"/v/a.mp4"_s}, u"退出代码 1"_s,
                      {u"first"_s, u"last"_s}};
    ErrorDetailsDialog dialog(failed, m_ui.window);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), u"错误详情"_s);
    auto *text = dialog.findChild<QPlainTextEdit *>();
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // The heading names the limit of 50 even though only two lines are held.
    QCOMPARE(text->toPlainText(), failure_sentence(failed.failure)
                                      + u"\n\n源文件：/v/a.mp4\n命令行：/app/ffmpeg -i /v/a.mp4\n退出状态：退出代码 1\n\n"
                                        "错误输出（最后 50 行）：\nfirst\nlast"_s);
    QStringList buttons;
    for (QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons())
        buttons << button->text();
    // Sorted because the order of buttons in a button box is not what is being tested.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"关闭"_s, u"复制"_s}));
    for (QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons()) {
        if (button->text() == u"复制"_s)
            button->click();
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), text->toPlainText());
}

void TestFailures::long_status_keeps_the_names_readable()
{
    m_ui.window->session()->add_paths({touch(u"a clip with a name.mp4"_s)});
    QVERIFY(m_ui.wait_until_ready());
    const QString line = QString(300, u'x') + u" the end"_s;
    const QString message = u"转码失败: "_s + line;
    ItemState failed{ItemPhase::Failed};
    failed.failure = {FailureCause::FfmpegLine, line};
    // The state is put straight into the model, so no conversion has to fail to produce the long
    // message.
    m_ui.window->session()->model()->set_state(0, failed);
    QHeaderView *header = table()->horizontalHeader();
    // The status column may take a third of the viewport, with one pixel for rounding. The check
    // is retried because the column need not be resized at once.
    QTRY_VERIFY2(header->sectionSize(FileListModel::ColStatus) <= table()->viewport()->width() / 3 + 1,
                 qPrintable(u"%1 of %2"_s.arg(header->sectionSize(FileListModel::ColStatus)).arg(table()->viewport()->width())));
    QVERIFY(header->sectionSize(FileListModel::ColName) >= table()->viewport()->width() / 3);
    QCOMPARE(table()->textElideMode(), Qt::ElideMiddle);
    // The cell is cut short, so the tooltip has to carry the full message.
    QCOMPARE(shown_model(m_ui.window)->index(0, FileListModel::ColStatus).data(Qt::ToolTipRole).toString(), message);
}

void TestFailures::cancel_then_pause_ends_cancelled()
{
    // The child takes a second to stop after the request.
    const QString clip = touch(u"a.mp4"_s);
    // 500000 microseconds are 0.5 of the 2.0 seconds that the probe reported, hence the 25%
    // awaited below. The hang keeps the child alive until it is told to stop.
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing
                                 + u"[always]\nslow-term 1000\nout out_time_us=500000\nhang\n"_s);
    m_ui.window->session()->add_paths({clip, touch(u"b.mp4"_s)});
    QVERIFY(m_ui.wait_until_ready());
    press_start(m_ui.window);
    QTRY_COMPARE_WITH_TIMEOUT(shown_statuses(m_ui.window).first(), u"转码中 25%"_s, 20000);
    part<QPushButton>(m_ui.window, "cancelButton")->click();
    part<QPushButton>(m_ui.window, "pauseButton")->click();
    // No paused suffix: the pause pressed during the cancel had no effect on the label.
    QCOMPARE(part<QLabel>(m_ui.window, "statusLabel")->text(), u"正在处理：a.mp4"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 5000);
    QCOMPARE(shown_statuses(m_ui.window), (QStringList{u"已取消"_s, u"等待"_s}));
    // The cancelled file counts as the one failure, and the file still waiting is not counted.
    QCOMPARE(m_ui.prompts->shown.last(), u"已取消|处理完成：成功 0 个，失败 1 个（已取消）"_s);
}

QTEST_MAIN(TestFailures)
#include "tst_failures.moc"
