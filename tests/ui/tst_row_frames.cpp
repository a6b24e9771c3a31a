#include "fake_tools.h"
#include "file_table_view.h"
#include "list/batch_session.h"
#include "list/file_list_model.h"
#include "run/run_control.h"
#include "window_fixture.h"
#include "window_parts.h"

#include <QBuffer>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// A few dozen short children, two at a time: seconds here, more under wine on a busy machine.
constexpr int FramesMs = 90000;

// The rows' frames, made by a fake ffmpeg that answers each frame with a few bytes: only
// for rows on screen, ended with their rows, and never beside a run's encodes.
class TestRowFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void only_rows_on_screen_get_frames();
    void a_hidden_list_asks_for_no_frames();
    void a_row_shows_its_frame_and_a_larger_one_on_hover();
    void a_row_without_a_picture_says_why();
    void removal_and_clear_end_a_frame_child();
    void a_hung_frame_child_ends_at_its_limit();
    void no_frame_child_while_a_run_converts();
    void a_frame_that_shows_little_is_sought_further_on_data();
    void a_frame_that_shows_little_is_sought_further_on();

private:
    QStringList add_files(int count, const QString &prefix = u"clip"_s);
    // The sources whose frames were asked for, oldest first.
    QStringList framed() const;
    BatchSession &session() const { return *m_ui.window->session(); }
    RowFrames &frames() const { return session().frames(); }
    QByteArray frame_of_row(int row) const { return frames().frame(session().files().id_at(row)); }

    std::unique_ptr<FakeTools> m_fakes;
    WindowFixture m_ui;
};

void TestRowFrames::initTestCase()
{
    m_fakes = std::make_unique<FakeTools>();
}

void TestRowFrames::init()
{
    m_fakes->script(u"ffprobe"_s, uR"([always]
out {"streams":[{"index":0,"codec_type":"video","width":640,"height":360,"field_order":"progressive"}],"format":{"duration":"10.0"}}
)"_s);
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[when image2pipe]\nout \\xFF\\xD8frame\n"_s);
    m_fakes->clear_log(u"ffmpeg"_s);
    m_ui.open(WindowFixture::Shown | WindowFixture::OwnOutputFolder | WindowFixture::OneAtATime);
}

void TestRowFrames::cleanup()
{
    m_ui.close();
}

QStringList TestRowFrames::add_files(int count, const QString &prefix)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << make_file(m_ui.dir->filePath(u"%1-%2.mp4"_s.arg(prefix).arg(i, 4, 10, QChar(u'0'))));
    session().add_paths(paths);
    return paths;
}

QStringList TestRowFrames::framed() const
{
    QStringList sources;
    for (const FakeCall &call : m_fakes->calls(u"ffmpeg"_s)) {
        if (call.args.contains(u"image2pipe"_s))
            sources << call.args.at(call.args.indexOf(u"-i"_s) + 1);
    }
    return sources;
}

void TestRowFrames::only_rows_on_screen_get_frames()
{
    auto *table = part<FileTableView>(m_ui.window, "fileTable");
    // A short list keeps the children few: a few rows on screen, and more than four
    // screenfuls of rows.
    m_ui.window->resize(900, 340);
    const int fit = table->viewport()->height() / table->verticalHeader()->defaultSectionSize() + 1;
    const QStringList paths = add_files(4 * fit + 4);
    QVERIFY(m_ui.wait_until_ready());
    QTRY_VERIFY_WITH_TIMEOUT(!frame_of_row(0).isEmpty(), FramesMs);
    QTRY_COMPARE_WITH_TIMEOUT(frames().queue().pending(), 0, FramesMs);
    // The rows on screen, and a screenful below them for the next scroll; no more.
    const int onScreen = table->rowAt(table->viewport()->height() - 1) + 1;
    QVERIFY2(onScreen > 3 && 4 * onScreen < paths.size(), qPrintable(QString::number(onScreen)));
    // Two at a time: they log in the order they got going.
    QStringList asked = framed();
    asked.sort();
    QCOMPARE(asked, paths.mid(0, 2 * onScreen));
    QVERIFY(frame_of_row(0).startsWith("\xFF\xD8" "frame"));

    // To the end: the last rows are asked for, the ones scrolled past never.
    table->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(framed().contains(paths.last()), FramesMs);
    QTRY_COMPARE_WITH_TIMEOUT(frames().queue().pending(), 0, FramesMs);
    QVERIFY(!framed().contains(paths[2 * onScreen]));
    QVERIFY(framed().size() <= 4 * onScreen);
}

void TestRowFrames::a_hidden_list_asks_for_no_frames()
{
    part<FileTableView>(m_ui.window, "fileTable")->hide();
    add_files(3);
    QVERIFY(m_ui.wait_until_ready());
    // The probes' answers refresh the rows shown, of which there are none.
    QCOMPARE(frames().queue().pending(), 0);
    QCOMPARE(framed(), QStringList());
}

void TestRowFrames::a_row_shows_its_frame_and_a_larger_one_on_hover()
{
    // A real PNG, 96 by 54, as ffmpeg would write it.
    QImage picture(96, 54, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    QString escaped;
    for (const char byte : std::as_const(png))
        escaped += u"\\x%1"_s.arg(uchar(byte), 2, 16, QChar(u'0'));
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[when image2pipe]\nout "_s + escaped + u'\n');
    const QStringList paths = add_files(1);
    QVERIFY(m_ui.wait_until_ready());
    QTRY_VERIFY_WITH_TIMEOUT(!frame_of_row(0).isEmpty(), FramesMs);
    auto *table = part<FileTableView>(m_ui.window, "fileTable");
    const QModelIndex name = table->model()->index(0, FileListModel::ColName);
    // In the row: a box of the view's icon size, the names of all rows in line.
    const QPixmap shown = name.data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(shown.size(), table->iconSize());
    QVERIFY(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2).red() > 200);
    QCOMPARE(name.data(Qt::DisplayRole).toString(), QFileInfo(paths[0]).fileName());
    // On hover: the frame as made, and the whole path.
    const QString tip = name.data(Qt::ToolTipRole).toString();
    QTextDocument document;
    document.setHtml(tip);
    QVERIFY(document.toPlainText().contains(QDir::toNativeSeparators(paths[0])));
    QVERIFY2(document.size().width() >= 96, qPrintable(QString::number(document.size().width())));
}

void TestRowFrames::a_row_without_a_picture_says_why()
{
    m_fakes->script(u"ffprobe"_s, uR"([always]
out {"streams":[{"index":0,"codec_type":"audio","codec_name":"aac","channels":2}],"format":{"duration":"10.0"}}
)"_s);
    const QStringList paths = add_files(1, u"song"_s);
    QVERIFY(m_ui.wait_until_ready());
    auto *table = part<FileTableView>(m_ui.window, "fileTable");
    const QModelIndex name = table->model()->index(0, FileListModel::ColName);
    QTRY_VERIFY_WITH_TIMEOUT(name.data(Qt::ToolTipRole).toString().endsWith(u"只有声音，没有画面"_s), FramesMs);
    // A symbol in the box, not an empty box; and no frame child was asked for it.
    const QPixmap shown = name.data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(shown.size(), table->iconSize());
    const QImage image = shown.toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    QVERIFY(drawn > 0);
    QVERIFY(framed().isEmpty());
}

void TestRowFrames::removal_and_clear_end_a_frame_child()
{
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[when image2pipe]\nhang\n"_s);
    const QStringList paths = add_files(2);
    QVERIFY(m_ui.wait_until_ready());
    QTRY_VERIFY_WITH_TIMEOUT(m_fakes->pid_for(u"ffmpeg"_s, paths[0], FakeTools::Call::Frame) && m_fakes->pid_for(u"ffmpeg"_s, paths[1], FakeTools::Call::Frame), FramesMs);
    const qint64 first = m_fakes->pid_for(u"ffmpeg"_s, paths[0], FakeTools::Call::Frame);
    const qint64 second = m_fakes->pid_for(u"ffmpeg"_s, paths[1], FakeTools::Call::Frame);
    session().remove_rows({0});
    QTRY_VERIFY_WITH_TIMEOUT(process_reaped(first), FramesMs);
    QVERIFY(process_alive(second));
    session().clear();
    QTRY_VERIFY_WITH_TIMEOUT(process_reaped(second), FramesMs);
    QCOMPARE(frames().queue().pending(), 0);
}

void TestRowFrames::a_hung_frame_child_ends_at_its_limit()
{
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[when image2pipe]\nhang\n"_s);
    // The frame's limit alone: a probe slowed by a busy machine must not be cut short.
    frames().queue().set_time_limit(3000);
    const QStringList paths = add_files(1);
    QVERIFY(m_ui.wait_until_ready());
    // Ended at its limit, however far it got before then: the row just has no picture.
    QTRY_VERIFY_WITH_TIMEOUT(frames().without_frame(session().files().id_at(0)), FramesMs);
    const qint64 pid = m_fakes->pid_for(u"ffmpeg"_s, paths[0], FakeTools::Call::Frame);
    QTRY_VERIFY_WITH_TIMEOUT(pid == 0 || process_reaped(pid), FramesMs);
    QVERIFY(frame_of_row(0).isEmpty());
    // Nor is it asked for again.
    frames().refresh();
    QCOMPARE(frames().queue().pending(), 0);
}

void TestRowFrames::no_frame_child_while_a_run_converts()
{
    const QStringList first = add_files(1);
    QVERIFY(m_ui.wait_until_ready());
    QTRY_VERIFY_WITH_TIMEOUT(!frame_of_row(0).isEmpty(), FramesMs);
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[when image2pipe]\nout \\xFF\\xD8frame\n"
                                                   "[always]\nout out_time_us=500000\nhang\n"_s);
    press_start(m_ui.window);
    QTRY_VERIFY_WITH_TIMEOUT(m_fakes->pid_for(u"ffmpeg"_s, first[0]) && m_ui.window->run_control()->running(), FramesMs);
    // Added during the run and probed: its frame waits for the run's end.
    const QStringList late = add_files(1, u"late"_s);
    QVERIFY(m_ui.wait_until_ready());
    frames().refresh();
    QCOMPARE(frames().queue().pending(), 1);
    QVERIFY(!framed().contains(late[0]));
    part<QPushButton>(m_ui.window, "cancelButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), FramesMs);
    QTRY_VERIFY_WITH_TIMEOUT(framed().contains(late[0]), FramesMs);
    QTRY_VERIFY_WITH_TIMEOUT(!frame_of_row(1).isEmpty(), FramesMs);
}

void TestRowFrames::a_frame_that_shows_little_is_sought_further_on_data()
{
    QTest::addColumn<QString>("furtherOn");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("a later frame found") << u"out later\n"_s << QByteArray("later");
    QTest::newRow("none found") << QString() << QByteArray("black");
    QTest::newRow("the search failed") << u"exit 1\n"_s << QByteArray("black");
}

void TestRowFrames::a_frame_that_shows_little_is_sought_further_on()
{
    QFETCH(QString, furtherOn);
    QFETCH(QByteArray, shown);
    // The first pick is black, by the figures it writes beside it.
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[when -t]\n"_s + furtherOn
                                     + u"[when image2pipe]\nerr lavfi.signalstats.YLOW=0\n"
                                       "err lavfi.signalstats.YHIGH=3\nout black\n"_s);
    const QStringList paths = add_files(1);
    QVERIFY(m_ui.wait_until_ready());
    QTRY_VERIFY_WITH_TIMEOUT(!frame_of_row(0).isEmpty(), FramesMs);
    QCOMPARE(frame_of_row(0), shown + '\n');
    QCOMPARE(framed(), (QStringList{paths[0], paths[0]}));
    QCOMPARE(frames().queue().pending(), 0);
}

QTEST_MAIN(TestRowFrames)
#include "tst_row_frames.moc"
