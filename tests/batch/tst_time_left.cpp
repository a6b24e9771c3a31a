#include "run/time_left.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Item = RunProgress::Item;
Q_DECLARE_METATYPE(QList<RunProgress::Item>)

class TestTimeLeft : public QObject
{
    Q_OBJECT

private slots:
    void estimate_data();
    void estimate();
    void clock_leaves_out_pauses();
    void text();
};

void TestTimeLeft::estimate_data()
{
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<double>("encodingSeconds");
    QTest::addColumn<qint64>("expected"); // -1 for no estimate

    // 90 s of media in 30 s: three per second; 90 s of media left.
    QTest::newRow("steady rate") << QList<Item>{{60.0, 1, true}, {60.0, 0.5, false}, {60.0, 0, false}} << 30.0
                                 << qint64(30);
    // The same run after a pause: the paused minute is not in the encoding time.
    QTest::newRow("after a pause") << QList<Item>{{60.0, 1, true}, {60.0, 0.5, false}, {60.0, 0, false}} << 30.0
                                   << qint64(30);
    // A failed item counts what it got through, and leaves nothing to do.
    QTest::newRow("a failing item") << QList<Item>{{60.0, 0.25, true}, {60.0, 1, true}, {60.0, 0, false}} << 25.0
                                    << qint64(20);
    // Items without a duration count as the average of the others (40 s).
    QTest::newRow("unknown durations") << QList<Item>{{20.0, 1, true}, {std::nullopt, 0, false}, {60.0, 0, false}}
                                       << 10.0 << qint64(50);
    QTest::newRow("too early") << QList<Item>{{60.0, 0.1, false}} << 4.0 << qint64(-1);
    QTest::newRow("nothing encoded yet") << QList<Item>{{60.0, 0, false}} << 8.0 << qint64(-1);
    QTest::newRow("no duration at all") << QList<Item>{{std::nullopt, 0.5, false}} << 8.0 << qint64(-1);
    QTest::newRow("all done") << QList<Item>{{60.0, 1, true}} << 20.0 << qint64(-1);
    QTest::newRow("rounds up") << QList<Item>{{10.0, 0.3, false}} << 6.0 << qint64(14);
}

void TestTimeLeft::estimate()
{
    QFETCH(QList<Item>, items);
    QFETCH(double, encodingSeconds);
    QFETCH(qint64, expected);
    const std::optional<qint64> left = estimate_seconds_left(RunProgress{items, encodingSeconds});
    QCOMPARE(left.value_or(-1), expected);
}

void TestTimeLeft::clock_leaves_out_pauses()
{
    EncodingClock clock;
    clock.start(1000);
    QCOMPARE(clock.seconds(4000), 3.0);
    clock.pause(4000);
    clock.pause(5000);
    QCOMPARE(clock.seconds(60000), 3.0);
    clock.resume(60000);
    clock.resume(61000);
    QCOMPARE(clock.seconds(62000), 5.0);
}

void TestTimeLeft::text()
{
    QCOMPARE(time_left_text(3723), u" · 剩余约 01:02:03"_s);
}

QTEST_GUILESS_MAIN(TestTimeLeft)
#include "tst_time_left.moc"
