#include "main_window.h"
#include "tools.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

class TestWindowWithoutTools : public QObject
{
    Q_OBJECT

private slots:
    void opens_with_all_controls();
};

void TestWindowWithoutTools::opens_with_all_controls()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(get_ffmpeg().isEmpty());
    QVERIFY(window.start_btn->isEnabled());
    QCOMPARE(window.table->columnCount(), 5);
    QCOMPARE(window.findChildren<QPushButton *>().size(), 8);
}

QTEST_MAIN(TestWindowWithoutTools)
#include "tst_window_without_tools.moc"
