/*
 * Opens the main window where no ffmpeg can be located and checks that it still comes up with
 * start enabled and five list columns.
 */
#include "list/batch_session.h"
#include "run/run_control.h"
#include "tools/tools.h"
#include "window_parts.h"

#include <QPushButton>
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
    QVERIFY(locate_tools().ffmpeg.isEmpty());
    // Engine detection completes later, and must reach a known result even with no ffmpeg.
    QTRY_VERIFY_WITH_TIMEOUT(window.session()->engine().known(), 20000);
    QVERIFY(part<QPushButton>(&window, "startButton")->isEnabled());
    QCOMPARE(shown_model(&window)->columnCount(), 5);
}

QTEST_MAIN(TestWindowWithoutTools)
#include "tst_window_without_tools.moc"
