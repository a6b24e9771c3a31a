#include "about_dialog.h"
#include "fake_tools.h"
#include "main_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runs_encoder_listing_once_at_construction();
    void idle_state();
    void preset_panel_toggles_and_keeps_choices();
    void preset_and_mode_are_independent();
    void current_preset_data();
    void current_preset();
    void table_edits_nothing_and_selects_rows();
    void about_dialog();

private:
    FakeTools *m_fakes = nullptr;
    MainWindow *m_window = nullptr;
};

void TestMainWindow::initTestCase()
{
    m_fakes = new FakeTools;
    m_fakes->script(u"ffmpeg"_s, u"[when -encoders]\nout  V..... libopenh264 OpenH264\n"_s);
}

void TestMainWindow::init()
{
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestMainWindow::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestMainWindow::runs_encoder_listing_once_at_construction()
{
    // One listing for the first window; later windows find the choice cached.
    QCOMPARE(m_fakes->calls(u"ffmpeg"_s).size(), 1);
}

void TestMainWindow::idle_state()
{
    MainWindow &w = *m_window;
    QCOMPARE(w.windowTitle(), u"Quorvane·视频批量转码 v1.2"_s);
    QCOMPARE(w.size(), QSize(980, 640));
    QVERIFY(w.rb_short->isChecked());
    QVERIFY(w.rb_modeA->isChecked());
    QVERIFY(!w.custom_panel->isVisible());
    QCOMPARE(w.table->rowCount(), 0);
    QCOMPARE(w.table->columnCount(), 5);
    QStringList headers;
    for (int column = 0; column < w.table->columnCount(); ++column)
        headers << w.table->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, (QStringList{u"文件名"_s, u"时长"_s, u"分辨率"_s, u"大小"_s, u"状态"_s}));
    QVERIFY(!w.table->verticalHeader()->isVisible());
    QCOMPARE(w.out_dir_edit->text(), QString());
    QCOMPARE(w.out_dir_edit->placeholderText(), u"输出文件夹（默认：桌面\\转码输出）"_s);
    QCOMPARE(w.total_bar->value(), 0);
    QCOMPARE(w.cur_lbl->text(), u"待开始"_s);
    QVERIFY(w.start_btn->isEnabled());
    QVERIFY(!w.pause_btn->isEnabled());
    QVERIFY(!w.cancel_btn->isEnabled());
    QCOMPARE(w.pause_btn->text(), u"暂停"_s);
    QCOMPARE(w.hint_lbl->text(),
             u"提示：可直接把视频文件或整个文件夹拖进窗口 · 支持 MP4 / AVI / MOV / MKV / FLV / WMV 等"_s);
    QVERIFY(w.acceptDrops());

    // Every reachable control has a name a screen reader can speak.
    for (QWidget *widget : w.findChildren<QWidget *>()) {
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget) || qobject_cast<QProgressBar *>(widget)) {
            if (widget->parent() && qobject_cast<QComboBox *>(widget->parent()))
                continue; // a combo box's own internal line edit
            QVERIFY2(!widget->accessibleName().isEmpty(), widget->metaObject()->className());
        }
    }
}

void TestMainWindow::preset_panel_toggles_and_keeps_choices()
{
    MainWindow &w = *m_window;
    w.rb_custom->click();
    QVERIFY(w.custom_panel->isVisible());
    w.cb_fmt->setCurrentIndex(1);
    w.cb_fps->setCurrentIndex(3);
    w.rb_hd->click();
    QVERIFY(!w.custom_panel->isVisible());
    w.rb_custom->click();
    QVERIFY(w.custom_panel->isVisible());
    w.rb_short->click();
    QVERIFY(!w.custom_panel->isVisible());
    QCOMPARE(w.cb_fmt->currentIndex(), 1);
    QCOMPARE(w.cb_fps->currentIndex(), 3);
}

void TestMainWindow::preset_and_mode_are_independent()
{
    MainWindow &w = *m_window;
    w.rb_modeB->click();
    QVERIFY(w.rb_short->isChecked());
    QVERIFY(!w.rb_modeA->isChecked());
    w.rb_hd->click();
    QVERIFY(w.rb_modeB->isChecked());
    QVERIFY(!w.rb_short->isChecked());

    // Clicking the checked choice of either group keeps it checked.
    w.rb_hd->click();
    w.rb_modeB->click();
    QVERIFY(w.rb_hd->isChecked());
    QVERIFY(w.rb_modeB->isChecked());
}

void TestMainWindow::current_preset_data()
{
    QTest::addColumn<int>("button"); // 0 short, 1 hd, 2 custom
    QTest::addColumn<QList<int>>("boxes"); // fmt, res, fps, codec indexes
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("keepCodec");

    QTest::newRow("short ignores the boxes") << 0 << QList<int>{1, 2, 3, 1} << u"short"_s << QString() << 0 << 0 << false;
    QTest::newRow("hd") << 1 << QList<int>{0, 0, 0, 0} << u"hd"_s << QString() << 0 << 0 << false;
    QTest::newRow("custom untouched") << 2 << QList<int>{0, 0, 0, 0} << u"custom"_s << u"mp4"_s << 0 << 0 << false;
    QTest::newRow("custom mkv 720p 25 copy") << 2 << QList<int>{1, 2, 2, 1} << u"custom"_s << u"mkv"_s << 1280 << 25 << true;
    QTest::newRow("custom avi 480p 60") << 2 << QList<int>{3, 3, 4, 0} << u"custom"_s << u"avi"_s << 854 << 60 << false;
    QTest::newRow("custom mov 1080p 24") << 2 << QList<int>{2, 1, 1, 0} << u"custom"_s << u"mov"_s << 1920 << 24 << false;
}

void TestMainWindow::current_preset()
{
    QFETCH(int, button);
    QFETCH(QList<int>, boxes);
    QFETCH(QString, key);
    MainWindow &w = *m_window;
    const QList<QComboBox *> combos{w.cb_fmt, w.cb_res, w.cb_fps, w.cb_codec};
    for (int i = 0; i < combos.size(); ++i)
        combos[i]->setCurrentIndex(boxes[i]);
    (QList<QRadioButton *>{w.rb_short, w.rb_hd, w.rb_custom})[button]->click();

    const PresetChoice choice = w._current_preset();
    QCOMPARE(preset_key_name(choice.key), key);
    QCOMPARE(choice.custom.has_value(), key == u"custom"_s);
    if (choice.custom) {
        QTEST(choice.custom->fmt, "fmt");
        QTEST(choice.custom->width, "width");
        QTEST(choice.custom->fps, "fps");
        QTEST(choice.custom->keep_codec, "keepCodec");
    }
}

void TestMainWindow::table_edits_nothing_and_selects_rows()
{
    MainWindow &w = *m_window;
    w.table->setRowCount(2);
    for (int column = 0; column < w.table->columnCount(); ++column)
        w.table->setItem(0, column, new QTableWidgetItem(u"cell"_s));
    const QRect cell = w.table->visualItemRect(w.table->item(0, 2));
    QTest::mouseDClick(w.table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClicks(w.table->viewport(), u"typed"_s);
    QCOMPARE(w.table->item(0, 2)->text(), u"cell"_s);
    QCOMPARE(w.table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w.table->selectedItems().size(), 5);
}

void TestMainWindow::about_dialog()
{
    AboutDialog dialog(m_window);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), u"关于"_s);
    QCOMPARE(dialog.minimumSize(), QSize(520, 460));
    QCOMPARE(dialog.maximumSize(), QSize(520, 460));
    const QString html = dialog.findChild<QLabel *>()->text();
    QVERIFY(html.startsWith(u"<h2>Quorvane·视频批量转码 v1.2</h2>"_s));
    QVERIFY(html.contains(u"<h3>用户使用协议</h3>"_s));
    QVERIFY(html.contains(u"本软件为本地离线运行工具，所有文件处理全程不联网、不上传。"_s));
    QVERIFY(html.contains(u"FFmpeg — LGPL-2.1+（纯 LGPL 构建，未包含 x264/x265）"_s));
    QVERIFY(html.contains(u"联系反馈："_s));
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
