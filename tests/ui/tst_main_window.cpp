/*
 * Checks the window through the controls a user touches, found by object name, and compares what
 * they show with the session behind them. The fake ffmpeg is scripted once for the class and the
 * fake ffprobe again before each test, since a test may replace it. init() clears the ffmpeg log
 * before it opens the window, so the log holds that window's calls alone. The encoder listing
 * takes two seconds, so the engine is not known at first, and the test that starts a run waits for
 * it. Probes also run in the background: tests either wait until none is pending or look at the
 * unfinished state straight after adding.
 */
#include "about_dialog.h"
#include "list/batch_session.h"
#include "run/run_control.h"
#include "fake_tools.h"
#include "status_label.h"
#include "window_fixture.h"
#include "window_parts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Shown while nothing is being read: at the start, and again once the probes are through.
const QString DefaultHint = u"提示：可直接把视频文件或整个文件夹拖进窗口 · 支持 MP4 / AVI / MOV / MKV / FLV / WMV 等"_s;

} // namespace

// What only the window can get wrong: its controls, their bindings to the session, and
// the choosers and boxes it shows.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // The encoder listing is slow: each window opens while it is under way.
    void shows_before_the_encoder_listing_ends();
    void idle_state();
    void preset_panel_toggles_and_keeps_choices();
    void preset_and_mode_are_independent();
    void current_preset_data();
    void current_preset();
    void table_edits_nothing_and_selects_rows();
    void choosers_and_drops_add_files();
    void rows_and_hint_follow_the_session();
    void files_are_listed_before_the_skip_notice();
    void clearing();
    void status_label_elides_only_the_name();
    void about_dialog();

private:
    QString touch(const QString &relative);

    std::unique_ptr<FakeTools> m_fakes;
    WindowFixture m_ui;
};

void TestMainWindow::initTestCase()
{
    m_fakes = std::make_unique<FakeTools>();
    // The filter listing answers at once with nothing and the encoder listing after two seconds.
    // Any other call hangs, so a conversion goes on until it is cancelled, which is what
    // clearing() needs in order to find the run still active.
    m_fakes->script(u"ffmpeg"_s, u"[when -filters]\n[when -encoders]\nsleep 2000\nout  V..... libopenh264 OpenH264\n"
                                 "[always]\nhang\n"_s);
}

void TestMainWindow::init()
{
    m_fakes->script(u"ffprobe"_s, uR"([always]
out {"streams":[{"codec_type":"video","width":640,"height":360}],"format":{"duration":"10.0"}}
)"_s);
    // Each window's own children, whatever ran before it.
    m_fakes->clear_log(u"ffmpeg"_s);
    // The window is shown because a child of a hidden window reports itself as not visible, and
    // several tests check the visibility of the custom panel.
    m_ui.open(WindowFixture::Shown);
}

void TestMainWindow::cleanup()
{
    m_ui.close();
}

QString TestMainWindow::touch(const QString &relative)
{
    return make_file(m_ui.dir->filePath(relative));
}

void TestMainWindow::shows_before_the_encoder_listing_ends()
{
    // Reached while the listing still sleeps: opening the window must not have waited for it.
    QVERIFY(!m_ui.window->session()->engine().known());
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.window->session()->engine().known(), 10000);
    // One encoder listing and one filter listing, side by side.
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).size(), 2);
}

void TestMainWindow::idle_state()
{
    const MainWindow *w = m_ui.window;
    QCOMPARE(w->windowTitle(), u"Quorvane·视频批量转码 v1.2"_s);
    // The starting choices: the short preset and the mirror mode, with the custom panel hidden.
    QVERIFY(part<QRadioButton>(w, "presetShort")->isChecked());
    QVERIFY(part<QRadioButton>(w, "modeMirror")->isChecked());
    QVERIFY(!part<QWidget>(w, "customPanel")->isVisible());
    const QAbstractItemModel *model = shown_model(w);
    QCOMPARE(model->rowCount(), 0);
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{u"文件名"_s, u"时长"_s, u"分辨率"_s, u"大小"_s, u"状态"_s}));
    QVERIFY(!part<QTableView>(w, "fileTable")->verticalHeader()->isVisible());
    auto *outDir = part<QLineEdit>(w, "outputFolderEdit");
    // The field is empty and only its placeholder tells of the default folder, so a typed folder
    // can be told from none.
    QCOMPARE(outDir->text(), QString());
    QCOMPARE(outDir->placeholderText(), u"输出文件夹（默认：桌面\\转码输出）"_s);
    QCOMPARE(part<QProgressBar>(w, "totalBar")->value(), 0);
    QCOMPARE(part<QLabel>(w, "statusLabel")->text(), u"待开始"_s);
    QVERIFY(part<QPushButton>(w, "startButton")->isEnabled());
    QVERIFY(!part<QPushButton>(w, "pauseButton")->isEnabled());
    QVERIFY(!part<QPushButton>(w, "cancelButton")->isEnabled());
    QCOMPARE(part<QPushButton>(w, "pauseButton")->text(), u"暂停"_s);
    QCOMPARE(part<QLabel>(w, "hintLabel")->text(), DefaultHint);
    QVERIFY(w->acceptDrops());

    // Every reachable control has a name a screen reader can speak.
    for (QWidget *widget : w->findChildren<QWidget *>()) {
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QProgressBar *>(widget) || qobject_cast<QTableView *>(widget)) {
            // An editable combo box holds a line edit as its child. The name belongs to the combo
            // box, so the inner edit is passed over and would otherwise fail the check.
            if (widget->parent() && qobject_cast<QComboBox *>(widget->parent()))
                continue; // a combo box's own internal line edit
            // The class name is the failure message, because the widget has no name to report.
            QVERIFY2(!widget->accessibleName().isEmpty(), widget->metaObject()->className());
        }
    }
}

void TestMainWindow::preset_panel_toggles_and_keeps_choices()
{
    auto *panel = part<QWidget>(m_ui.window, "customPanel");
    part<QRadioButton>(m_ui.window, "presetCustom")->click();
    QVERIFY(panel->isVisible());
    // Indexes other than the first, so that a panel which resets itself when hidden would be
    // noticed.
    part<QComboBox>(m_ui.window, "formatBox")->setCurrentIndex(1);
    part<QComboBox>(m_ui.window, "fpsBox")->setCurrentIndex(3);
    part<QRadioButton>(m_ui.window, "presetHd")->click();
    QVERIFY(!panel->isVisible());
    part<QRadioButton>(m_ui.window, "presetCustom")->click();
    QVERIFY(panel->isVisible());
    part<QRadioButton>(m_ui.window, "presetShort")->click();
    QVERIFY(!panel->isVisible());
    // Read while the panel is hidden, after it has been left twice, once for each of the other
    // presets.
    QCOMPARE(part<QComboBox>(m_ui.window, "formatBox")->currentIndex(), 1);
    QCOMPARE(part<QComboBox>(m_ui.window, "fpsBox")->currentIndex(), 3);
}

void TestMainWindow::preset_and_mode_are_independent()
{
    auto *hd = part<QRadioButton>(m_ui.window, "presetHd");
    auto *flat = part<QRadioButton>(m_ui.window, "modeFlat");
    // Radio buttons under one parent exclude each other unless they are grouped. If the presets
    // and the modes shared a group, choosing a mode would uncheck the preset.
    flat->click();
    QVERIFY(part<QRadioButton>(m_ui.window, "presetShort")->isChecked());
    hd->click();
    QVERIFY(flat->isChecked());
    // Clicking the checked choice of either group keeps it checked.
    hd->click();
    flat->click();
    QVERIFY(hd->isChecked());
    QVERIFY(flat->isChecked());
}

void TestMainWindow::current_preset_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<int>>("boxes"); // fmt, res, fps, codec indexes
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("keepCodec");

    // The boxes are set although the preset is not the custom one; the choice must then carry no
    // custom part. In such rows the last four columns are fillers that are not compared.
    QTest::newRow("short ignores the boxes") << u"presetShort"_s << QList<int>{1, 2, 3, 1} << u"short"_s << QString() << 0 << 0 << false;
    QTest::newRow("hd") << u"presetHd"_s << QList<int>{0, 0, 0, 0} << u"hd"_s << QString() << 0 << 0 << false;
    // With each box at its first entry the width and the frame rate are 0, and only the container
    // has a value.
    QTest::newRow("custom untouched") << u"presetCustom"_s << QList<int>{0, 0, 0, 0} << u"custom"_s << u"mp4"_s << 0 << 0 << false;
    // Boxes 1, 2, 2, 1 are the second container, the third resolution, the third frame rate and
    // the second codec entry: mkv, 1280, 25 and a kept codec.
    QTest::newRow("custom mkv 720p 25 copy") << u"presetCustom"_s << QList<int>{1, 2, 2, 1} << u"custom"_s << u"mkv"_s << 1280 << 25 << true;
    QTest::newRow("custom avi 480p 60") << u"presetCustom"_s << QList<int>{3, 3, 4, 0} << u"custom"_s << u"avi"_s << 854 << 60 << false;
    QTest::newRow("custom mov 1080p 24") << u"presetCustom"_s << QList<int>{2, 1, 1, 0} << u"custom"_s << u"mov"_s << 1920 << 24 << false;
}

void TestMainWindow::current_preset()
{
    QFETCH(QString, button);
    QFETCH(QList<int>, boxes);
    QFETCH(QString, key);
    // The order must match that of the indexes in the boxes column: format, resolution, frame
    // rate, codec.
    const char *names[] = {"formatBox", "resolutionBox", "fpsBox", "codecBox"};
    // Set before the preset is chosen, while the panel is still hidden; the boxes take the values
    // all the same.
    for (int i = 0; i < 4; ++i)
        part<QComboBox>(m_ui.window, names[i])->setCurrentIndex(boxes[i]);
    // The temporary byte array lives until the end of the whole statement, so the pointer is valid
    // during the lookup.
    part<QRadioButton>(m_ui.window, button.toLatin1().constData())->click();

    const PresetChoice choice = m_ui.window->current_preset();
    QCOMPARE(preset_key_name(choice.key), key);
    // A custom part is there exactly when the custom preset is chosen.
    QCOMPARE(choice.custom.has_value(), key == u"custom"_s);
    if (choice.custom) {
        // QTEST compares with the column of that name in the current data row.
        QTEST(container_traits(choice.custom->container).extension, "fmt");
        QTEST(choice.custom->width, "width");
        QTEST(choice.custom->fps, "fps");
        QTEST(choice.custom->keep_codec, "keepCodec");
    }
}

void TestMainWindow::table_edits_nothing_and_selects_rows()
{
    m_ui.window->session()->add_paths({touch(u"a.mp4"_s), touch(u"b.mp4"_s)});
    // The resolution cell is compared below, so the probes have to be finished first.
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.window->session()->pending_probes(), 0, 20000);
    auto *table = part<QTableView>(m_ui.window, "fileTable");
    const QRect cell = table->visualRect(table->model()->index(0, 2));
    // A double click and typing are the usual ways to open an editor in a table. If either did,
    // the text typed next would change the cell.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClicks(table->viewport(), u"typed"_s);
    QCOMPARE(table->model()->index(0, 2).data().toString(), u"640x360"_s);
    // The click hit a single cell, but the selection covers its row: one row and five indexes, one
    // for each column.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedIndexes().size(), 5);
}

void TestMainWindow::choosers_and_drops_add_files()
{
    m_ui.prompts->files = {touch(u"c/one.vob"_s), touch(u"c/two.mp4"_s)};
    part<QPushButton>(m_ui.window, "addFilesButton")->click();
    touch(u"f/three.ts"_s);
    m_ui.prompts->directory = m_ui.dir->filePath(u"f"_s);
    part<QPushButton>(m_ui.window, "addFolderButton")->click();
    // Rows keep the order in which the files were added; they are not sorted across calls.
    QCOMPARE(shown_column(m_ui.window, FileListModel::ColName), (QStringList{u"one.vob"_s, u"two.mp4"_s, u"three.ts"_s}));

    // Sends the enter and the drop straight to the window, without a real drag. Both are handled
    // before sendEvent() returns, so the local mime data lives long enough.
    auto drop = [this](const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_ui.window, &enter);
        QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_ui.window, &dropEvent);
        return enter.isAccepted();
    };
    // Web links are accepted as a drag and add nothing.
    QVERIFY(drop({QUrl(u"https://example.com/a.mp4"_s)}));
    QCOMPARE(shown_model(m_ui.window)->rowCount(), 3);
    touch(u"drop/inner/w.vob"_s);
    drop({QUrl::fromLocalFile(touch(u"drop/v.mp4"_s)), QUrl::fromLocalFile(m_ui.dir->filePath(u"drop/inner"_s))});
    // Skips the three rows added by the choosers. The dropped file and the content of the dropped
    // folder follow in the order of the links.
    QCOMPARE(shown_column(m_ui.window, FileListModel::ColName).mid(3), (QStringList{u"v.mp4"_s, u"w.vob"_s}));

    QMimeData plain;
    plain.setText(u"not a url"_s);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    // Starts as ignored, so the check below fails only if the window itself accepts plain text.
    enter.ignore();
    QCoreApplication::sendEvent(m_ui.window, &enter);
    QVERIFY(!enter.isAccepted());

    // The output folder chooser: a cancelled answer leaves the field alone.
    auto *outDir = part<QLineEdit>(m_ui.window, "outputFolderEdit");
    outDir->setText(u"typed"_s);
    // An empty answer is what a cancelled chooser gives.
    m_ui.prompts->directory.clear();
    part<QPushButton>(m_ui.window, "outputFolderButton")->click();
    QCOMPARE(outDir->text(), u"typed"_s);
    m_ui.prompts->directory = u"/srv/chosen"_s;
    part<QPushButton>(m_ui.window, "outputFolderButton")->click();
    QCOMPARE(outDir->text(), u"/srv/chosen"_s);
}

void TestMainWindow::rows_and_hint_follow_the_session()
{
    auto *hint = part<QLabel>(m_ui.window, "hintLabel");
    // The answer has a duration but no streams, which is enough for the duration cell. The 300 ms
    // keep the probes unfinished while the next two comparisons look at the pending state.
    m_fakes->script(u"ffprobe"_s, u"[always]\nsleep 300\nout {\"format\":{\"duration\":\"2\"}}\n"_s);
    m_ui.window->session()->add_paths({touch(u"a.mp4"_s), touch(u"b.mp4"_s)});
    QCOMPARE(hint->text(), u"已添加 2 个视频，正在读取信息…"_s);
    QCOMPARE(shown_column(m_ui.window, FileListModel::ColDuration), QStringList(2, u"读取中…"_s));
    QTRY_COMPARE_WITH_TIMEOUT(shown_column(m_ui.window, FileListModel::ColDuration), QStringList(2, u"00:00:02"_s), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(hint->text(), DefaultHint, 20000);

    // The status tones show in their colours.
    FileListModel *model = m_ui.window->session()->model();
    // The state is set on the session's model and read from the model the table shows, so a change
    // must pass from one to the other to be seen.
    const QAbstractItemModel *shown = shown_model(m_ui.window);
    const QList<std::pair<ItemPhase, QColor>> tones{{ItemPhase::Converting, QColor(Qt::blue)},
                                                    {ItemPhase::Done, QColor(Qt::darkGreen)},
                                                    {ItemPhase::Failed, QColor(Qt::red)}};
    // The same row goes through the phases in turn, so each colour must also replace the one
    // before it.
    for (const auto &[phase, color] : tones) {
        model->set_state(0, {phase});
        QCOMPARE(shown->index(0, FileListModel::ColStatus).data(Qt::ForegroundRole).value<QColor>(), color);
    }
    model->set_state(0, {});
    // A default state gives no colour at all, and the view then uses its normal text colour.
    QVERIFY(!shown->index(0, FileListModel::ColStatus).data(Qt::ForegroundRole).isValid());
}

void TestMainWindow::files_are_listed_before_the_skip_notice()
{
    // The box is modal: what it stands in front of is already listed and being read.
    QStringList seen;
    // Runs while the box is up and writes down what the window shows at that moment. The box
    // appears within the add_paths() call below, so the captured list is still alive.
    m_ui.prompts->whileShown = [this, &seen](const QString &text) {
        seen << text << shown_column(m_ui.window, FileListModel::ColName)
             << QString::number(m_ui.window->session()->pending_probes());
    };
    // Goes through the window and not the session, because it is the window that shows the notice.
    m_ui.window->add_paths({touch(u"notes.txt"_s), touch(u"a.mp4"_s), touch(u"b.mp4"_s)});
    // The text of the box, then the two rows, then the number of probes: 2 means that both videos
    // are listed and neither has been read yet.
    QCOMPARE(seen, (QStringList{u"有 1 个文件不是本程序能转换的视频格式，已跳过。\n跳过的文件：notes.txt"_s, u"a.mp4"_s,
                                u"b.mp4"_s, u"2"_s}));
}

void TestMainWindow::clearing()
{
    BatchSession *session = m_ui.window->session();
    session->add_paths({touch(u"a.mp4"_s), touch(u"b.mp4"_s)});
    QTRY_COMPARE_WITH_TIMEOUT(session->pending_probes(), 0, 20000);
    RunControl *control = m_ui.window->run_control();
    // Until the listing is through the session does not know the encoders, so the run is not
    // started before that.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.window->session()->engine().known(), 20000);

    // During a run the list stays whole.
    part<QLineEdit>(m_ui.window, "outputFolderEdit")->setText(m_ui.dir->filePath(u"out"_s));
    press_start(m_ui.window);
    // The conversion hangs by its script, so the run cannot end before the clear button is
    // pressed.
    QTRY_VERIFY_WITH_TIMEOUT(control->running(), 20000);
    part<QPushButton>(m_ui.window, "clearButton")->click();
    QCOMPARE(m_ui.prompts->shown.last(), u"提示|处理中不能清空列表。"_s);
    QCOMPARE(shown_model(m_ui.window)->rowCount(), 2);
    part<QPushButton>(m_ui.window, "cancelButton")->click();
    // The list can be cleared only after the run has ended, and cancelling does not end it at
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(!control->running(), 20000);

    part<QPushButton>(m_ui.window, "clearButton")->click();
    QCOMPARE(shown_model(m_ui.window)->rowCount(), 0);
    // Clearing takes the progress and the status back to the idle state as well, not just the
    // rows.
    QCOMPARE(part<QProgressBar>(m_ui.window, "totalBar")->value(), 0);
    QCOMPARE(part<QLabel>(m_ui.window, "statusLabel")->text(), u"待开始"_s);
}

void TestMainWindow::status_label_elides_only_the_name()
{
    StatusLabel label;
    // Much too narrow for the text set below, so the label has to shorten it.
    label.resize(220, 30);
    label.show();
    const QString name = u"pixel-motionphoto-two-hevc-video-tracks-from-the-long-weekend.m4v"_s;
    const QString text = u"正在处理："_s + name + u"（已暂停）"_s;
    // The second argument is the part of the text that may be shortened; what stands before and
    // after it must stay whole.
    label.set_status(text, name);
    const QString shown = label.text();
    QVERIFY2(shown.startsWith(u"正在处理："_s), qPrintable(shown));
    // The extension survives too, so the name is cut in its middle and not at its end.
    QVERIFY2(shown.endsWith(u".m4v（已暂停）"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u'…'), qPrintable(shown));
    // The text is measured in the label's own font: it must fit the space inside, not just be
    // shorter than before.
    QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= label.contentsRect().width());
    // The tooltip gives the text in full.
    QCOMPARE(label.toolTip(), text);

    // Given the room, the whole text.
    label.resize(label.fontMetrics().horizontalAdvance(text) + 20, 30);
    // The resize alone brings the full text back, so the label keeps the original and not just the
    // shortened form.
    QCOMPARE(label.text(), text);
}

void TestMainWindow::about_dialog()
{
    AboutDialog dialog(m_ui.window);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), u"关于"_s);
    // The close button has the reject role in a button box, so it hides the dialog and leaves
    // Rejected as the result.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
