/*
 * Exercises the file list of the main window: how paths become rows, how probe results fill them
 * and how the list is emptied. The fake tools serve the whole class, while init() gives each test
 * its own temporary folder, window and scripted prompts. Tests create small files with touch(),
 * hand them over by a direct call, a drop or a button, and compare cells, the hint and the log of
 * ffprobe calls. Adding a file leaves its probe for later, so results are read after
 * wait_for_probes(), and the pending state is read straight after adding, before the event loop
 * runs.
 */
#include "fake_tools.h"
#include "main_window.h"
#include "scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMimeData>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// Works on the window's own members, such as _probe_queue and _running, so a test can read or
// force a state without going through a real run.
class TestFileList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void folder_adds_video_files_in_code_point_order();
    void duplicates_by_any_route_give_one_row();
    void hint_counts_the_latest_call_and_probing_restarts();
    void probe_results_fill_the_row();
    void probe_that_yields_nothing_marks_the_row();
    void drops();
    void chooser_answers();
    void clearing();

private:
    // The default content is one byte, which is the "1 B" that the size column shows for such
    // files.
    QString touch(const QString &relative, const QByteArray &bytes = "x");
    QStringList column(int column) const;
    void wait_for_probes();

    std::unique_ptr<FakeTools> m_fakes;
    std::unique_ptr<QTemporaryDir> m_dir;
    MainWindow *m_window = nullptr;
    // Borrowed: the window owns the object once set_prompts() has taken it, so it must not be
    // deleted here nor used after cleanup().
    ScriptedPrompts *m_prompts = nullptr;
};

void TestFileList::initTestCase()
{
    m_fakes = std::make_unique<FakeTools>();
    // Only the encoder listing needs an answer, as no test in this class converts a file.
    m_fakes->script(u"ffmpeg"_s, u"[when -encoders]\nout  V..... libopenh264 OpenH264\n"_s);
}

void TestFileList::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Unless a case says otherwise every file reads as ten seconds of 640x360.
    m_fakes->script(u"ffprobe"_s, uR"([always]
out {"streams":[{"codec_type":"video","width":640,"height":360}],"format":{"duration":"10.0"}}
)"_s);
    m_window = new MainWindow;
    m_prompts = new ScriptedPrompts;
    m_window->set_prompts(std::unique_ptr<UserPrompts>(m_prompts));
}

void TestFileList::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

QString TestFileList::touch(const QString &relative, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(relative);
    // Creates missing parent folders, so a relative path may name subfolders that do not exist
    // yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // The file is closed when it goes out of scope here, so the bytes are on disk before the
    // caller uses the path.
    return path;
}

QStringList TestFileList::column(int column) const
{
    QStringList texts;
    for (int row = 0; row < m_window->table->rowCount(); ++row)
        texts << m_window->table->item(row, column)->text();
    return texts;
}

// An empty queue says only that no probe is left waiting to start. The extra 50 ms keep the event
// loop running so that the last result can still reach its row.
void TestFileList::wait_for_probes()
{
    QTRY_VERIFY(m_window->_probe_queue.isEmpty());
    QTest::qWait(50);
}

void TestFileList::folder_adds_video_files_in_code_point_order()
{
    // Twelve files, of which eight count. The name that is nothing but an extension, the .part
    // file, the text file and the file in a subfolder are left out.
    for (const QString &name : {u"B.mp4"_s, u"a.mp4"_s, u"10.mp4"_s, u"2.mp4"_s, u"x.vob"_s, u"CLIP.MP4"_s,
                                u".mp4"_s, u"clip.mp4.part"_s, u"notes.txt"_s, u"sub/c.mp4"_s, u"～.mkv"_s, u"😀.mkv"_s})
        touch(name);
    // A folder named like a video must not become a row.
    QDir(m_dir->path()).mkpath(u"folder.mp4"_s);
    // The folder is given with a trailing slash; the path compared below must still hold a single
    // one.
    m_window->_add_paths({m_dir->path() + u"/"_s}, true);

    // Plain code point order: "10" comes before "2" because '1' is less than '2', and capitals
    // come before small letters. The last two names tell code points from UTF-16 units: U+FF5E is
    // below U+1F600, but the emoji's first unit, D83D, is below FF5E and would put it first.
    QCOMPARE(column(MainWindow::ColName), (QStringList{u"10.mp4"_s, u"2.mp4"_s, u"B.mp4"_s, u"CLIP.MP4"_s, u"a.mp4"_s,
                                                        u"x.vob"_s, u"～.mkv"_s, u"😀.mkv"_s}));
    QCOMPARE(m_window->items.first().path, m_dir->path() + u"/10.mp4"_s);
    // Read before the event loop has run, so all eight rows still show the placeholders.
    QCOMPARE(column(MainWindow::ColDuration), QStringList(8, u"读取中…"_s));
    QCOMPARE(column(MainWindow::ColResolution), QStringList(8, u"-"_s));
    QCOMPARE(column(MainWindow::ColSize), QStringList(8, u"-"_s));
    QCOMPARE(column(MainWindow::ColStatus), QStringList(8, u"等待"_s));
    QCOMPARE(m_window->table->item(0, MainWindow::ColName)->textAlignment(), 0);
    QCOMPARE(m_window->table->item(0, MainWindow::ColStatus)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(m_window->hint_lbl->text(), u"已添加 8 个视频，正在读取信息…"_s);
}

void TestFileList::duplicates_by_any_route_give_one_row()
{
    const QString a = touch(u"d/a.mp4"_s);
    // Three spellings of one file. The folder d/x does not exist, so the last one matches only if
    // ".." is resolved in the text of the path and not by asking the file system.
    m_window->_add_paths({a, m_dir->path() + u"/d/./a.mp4"_s, m_dir->path() + u"//d/x/../a.mp4"_s});
    QCOMPARE(m_window->items.size(), 1);
    m_window->_add_paths({m_dir->path() + u"/d"_s});
    QCOMPARE(m_window->items.size(), 1);
    // POSIX names differ by letter case; a missing file with a video extension is added.
    m_window->_add_paths({m_dir->path() + u"/d/A.mp4"_s});
    QCOMPARE(m_window->items.size(), 2);
    QCOMPARE(m_window->items.last().name, u"A.mp4"_s);
}

void TestFileList::hint_counts_the_latest_call_and_probing_restarts()
{
    const QString one = touch(u"one.mp4"_s);
    m_window->_add_paths({one});
    wait_for_probes();
    QCOMPARE(m_window->hint_lbl->text(), u"提示：可直接把视频文件或整个文件夹拖进窗口 · 支持 MP4 / AVI / MOV / MKV / FLV / WMV 等"_s);

    // Three new files and one already listed: the count is three, and only they are probed.
    m_fakes->clear_log(u"ffprobe"_s);
    m_window->_add_paths({one, touch(u"two.mkv"_s), touch(u"three.avi"_s), touch(u"four.webm"_s), touch(u"n.txt"_s)});
    QCOMPARE(m_window->hint_lbl->text(), u"已添加 3 个视频，正在读取信息…"_s);
    wait_for_probes();
    // one.mp4 already has its duration, so it is not probed again.
    QCOMPARE(m_fakes->calls(u"ffprobe"_s).size(), 3);

    // A call that adds nothing changes nothing, not even the hint.
    m_window->hint_lbl->setText(u"unchanged"_s);
    m_window->_add_paths({one, touch(u"x.txt"_s)});
    QCOMPARE(m_window->hint_lbl->text(), u"unchanged"_s);
}

void TestFileList::probe_results_fill_the_row()
{
    // 1280 / 1024 is 1.25, which the size column shows with one decimal as 1.2 KB.
    const QString sized = touch(u"sized.mp4"_s, QByteArray(1280, 'x'));
    const QString audio = touch(u"audio.mp4"_s);
    const QString noDuration = touch(u"noduration.mp4"_s);
    // One complete answer, one with sound only, and one whose size is zero and whose duration is
    // not a number. 3723.9 seconds are 3600 + 2 * 60 + 3.9, shown as 01:02:03 with the fraction
    // dropped. The other two keep a dash for what is missing, yet their status stays 等待: an
    // incomplete answer does not mark a row as unreadable.
    m_fakes->script(u"ffprobe"_s, uR"([when %1]
out {"streams":[{"codec_type":"video","width":1920,"height":1080}],"format":{"duration":"3723.9"}}
[when %2]
out {"streams":[{"codec_type":"audio"}],"format":{"duration":"5"}}
[when %3]
out {"streams":[{"codec_type":"video","width":0,"height":0}],"format":{"duration":"N/A"}}
)"_s.arg(sized, audio, noDuration));
    m_window->_add_paths({sized, audio, noDuration});
    wait_for_probes();
    QCOMPARE(column(MainWindow::ColDuration), (QStringList{u"01:02:03"_s, u"00:00:05"_s, u"-"_s}));
    QCOMPARE(column(MainWindow::ColResolution), (QStringList{u"1920x1080"_s, u"-"_s, u"-"_s}));
    QCOMPARE(column(MainWindow::ColSize), (QStringList{u"1.2 KB"_s, u"1 B"_s, u"1 B"_s}));
    QCOMPARE(column(MainWindow::ColStatus), QStringList(3, u"等待"_s));
    // The item keeps the fraction that the cell drops.
    QCOMPARE(m_window->items[0].duration, 3723.9);
    QVERIFY(!m_window->items[2].duration);

    // The row without a duration is probed again at the next addition; the others not.
    m_fakes->clear_log(u"ffprobe"_s);
    m_window->_add_paths({touch(u"later.mp4"_s)});
    wait_for_probes();
    const QList<FakeCall> calls = m_fakes->calls(u"ffprobe"_s);
    QCOMPARE(calls.size(), 2);
    // The older row comes first because rows are probed in list order.
    QCOMPARE(calls[0].args.last(), noDuration);
}

void TestFileList::probe_that_yields_nothing_marks_the_row()
{
    // Tools that cannot be started: the probe gives nothing.
    const QString ffmpegDir = QCoreApplication::applicationDirPath() + u"/ffmpeg/bin/"_s;
    QFile ffprobe(ffmpegDir + u"ffprobe"_s);
    QFile ffmpeg(ffmpegDir + u"ffmpeg"_s);
    const QFile::Permissions permissions = ffmpeg.permissions();
    // Without the execute permission neither tool can be started.
    ffprobe.setPermissions(QFile::ReadOwner);
    ffmpeg.setPermissions(QFile::ReadOwner);
    m_window->_add_paths({touch(u"broken.mp4"_s)});
    wait_for_probes();
    // Restored before the first comparison: a failed QCOMPARE leaves the test at once, and the
    // tools would stay unusable for the tests after it.
    ffprobe.setPermissions(permissions);
    ffmpeg.setPermissions(permissions);

    QCOMPARE(column(MainWindow::ColDuration), QStringList{u"-"_s});
    QCOMPARE(column(MainWindow::ColStatus), QStringList{u"无法读取"_s});
    QCOMPARE(m_window->table->item(0, MainWindow::ColStatus)->foreground().color(), QColor(Qt::red));
    QVERIFY(!m_window->items[0].duration);

    // Such a row keeps every run from starting.
    m_window->start_btn->click();
    // A row without a duration gets the same notice as one that is still being read.
    QCOMPARE(m_prompts->shown, QStringList{u"提示|正在读取视频信息，请稍等片刻再开始。"_s});
    QVERIFY(!m_window->_running);
}

void TestFileList::drops()
{
    const QString video = touch(u"drop/v.mp4"_s);
    const QString text = touch(u"drop/readme.txt"_s);
    // Delivers the enter and the drop directly and in that order, as a real drag would. The result
    // tells only whether the enter was accepted; what the drop did has to be read from the list.
    auto drop = [this](const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &enter);
        QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &dropEvent);
        return enter.isAccepted();
    };
    QVERIFY(drop({QUrl(u"https://example.com/a.mp4"_s)}));
    QVERIFY(drop({QUrl::fromLocalFile(text)}));
    QCOMPARE(m_window->items.size(), 0);
    QCOMPARE(m_window->hint_lbl->text(), u"提示：可直接把视频文件或整个文件夹拖进窗口 · 支持 MP4 / AVI / MOV / MKV / FLV / WMV 等"_s);

    touch(u"drop/inner/w.vob"_s);
    drop({QUrl::fromLocalFile(video), QUrl::fromLocalFile(m_dir->filePath(u"drop/inner"_s))});
    QCOMPARE(column(MainWindow::ColName), (QStringList{u"v.mp4"_s, u"w.vob"_s}));

    QMimeData plain;
    plain.setText(u"not a url"_s);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    // Starts from the ignored state, so that an acceptance could come only from the window.
    enter.ignore();
    QCoreApplication::sendEvent(m_window, &enter);
    QVERIFY(!enter.isAccepted());
}

void TestFileList::chooser_answers()
{
    m_prompts->files = {touch(u"c/one.vob"_s), touch(u"c/two.mp4"_s)};
    // The buttons are found by their position among the window's children: 0 adds files, 1 adds a
    // folder and 2 clears. A button created ahead of these would shift all three.
    QTest::mouseClick(m_window->findChildren<QPushButton *>().at(0), Qt::LeftButton);
    QCOMPARE(column(MainWindow::ColName), (QStringList{u"one.vob"_s, u"two.mp4"_s}));

    touch(u"f/three.ts"_s);
    m_prompts->directory = m_dir->filePath(u"f"_s);
    QTest::mouseClick(m_window->findChildren<QPushButton *>().at(1), Qt::LeftButton);
    QCOMPARE(column(MainWindow::ColName).last(), u"three.ts"_s);

    // The output folder chooser: a cancelled answer leaves the field alone.
    m_window->out_dir_edit->setText(u"typed"_s);
    // An empty answer stands for a cancelled chooser.
    m_prompts->directory.clear();
    m_window->out_dir_btn->click();
    QCOMPARE(m_window->out_dir_edit->text(), u"typed"_s);
    m_prompts->directory = u"/srv/chosen"_s;
    m_window->out_dir_btn->click();
    QCOMPARE(m_window->out_dir_edit->text(), u"/srv/chosen"_s);
    // Choosing an output folder does not switch the output mode.
    QVERIFY(m_window->rb_modeA->isChecked());
}

void TestFileList::clearing()
{
    m_window->_add_paths({touch(u"a.mp4"_s), touch(u"b.mp4"_s)});
    // A value other than zero, so that the reset further down can be seen.
    m_window->total_bar->setValue(40);
    // Set by hand: the refusal to clear depends on this flag, and no conversion has to run.
    m_window->_running = true;
    QPushButton *clear = m_window->findChildren<QPushButton *>().at(2);
    clear->click();
    QCOMPARE(m_prompts->shown, QStringList{u"提示|处理中不能清空列表。"_s});
    QCOMPARE(m_window->table->rowCount(), 2);

    // Cleared while the rows are still being probed: nothing more is probed.
    m_window->_running = false;
    m_fakes->clear_log(u"ffprobe"_s);
    // The test does not let the event loop run between adding and clearing, so the probes of all
    // four rows are still due when the list goes away.
    m_window->_add_paths({touch(u"c.mp4"_s), touch(u"d.mp4"_s)});
    clear->click();
    QCOMPARE(m_window->table->rowCount(), 0);
    QVERIFY(m_window->items.isEmpty());
    QCOMPARE(m_window->total_bar->value(), 0);
    QCOMPARE(m_window->cur_lbl->text(), u"待开始"_s);
    // Gives a probe left over from the cleared rows time to start and show up in the log.
    QTest::qWait(200);
    QVERIFY(m_fakes->calls(u"ffprobe"_s).isEmpty());
}

QTEST_MAIN(TestFileList)
#include "tst_file_list.moc"
