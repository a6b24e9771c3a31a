#include "run_capacity.h"

#include <QTest>

// How many children a run keeps going, from the machine and what its items need.
class TestRunCapacity : public QObject
{
    Q_OBJECT

private slots:
    void children_from_the_machine_data();
    void children_from_the_machine();
    void admission_data();
    void admission();
    void memory_grows_with_the_picture();
};

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;

} // namespace

void TestRunCapacity::children_from_the_machine_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<int>("children");
    QTest::addColumn<qint64>("memory");
    QTest::newRow("one core") << 1 << 8 * GiB << 1 << 6 * GiB;
    QTest::newRow("no count") << 0 << 8 * GiB << 1 << 6 * GiB;
    QTest::newRow("two cores") << 2 << 4 * GiB << 2 << 3 * GiB;
    QTest::newRow("three cores") << 3 << 4 * GiB << 2 << 3 * GiB;
    QTest::newRow("four cores") << 4 << 8 * GiB << 2 << 6 * GiB;
    QTest::newRow("eight cores") << 8 << 16 * GiB << 4 << 12 * GiB;
    QTest::newRow("sixteen cores") << 16 << 32 * GiB << 8 << 24 * GiB;
    QTest::newRow("sixty-four cores") << 64 << 128 * GiB << 8 << 96 * GiB;
    QTest::newRow("memory unknown") << 8 << qint64(0) << 4 << qint64(0);
}

void TestRunCapacity::children_from_the_machine()
{
    QFETCH(int, cores);
    QFETCH(qint64, available);
    QFETCH(int, children);
    QFETCH(qint64, memory);
    const RunCapacity capacity = run_capacity(MachineResources{cores, available});
    QCOMPARE(capacity.children, children);
    QCOMPARE(capacity.memory, memory);
}

void TestRunCapacity::admission_data()
{
    QTest::addColumn<int>("children");
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<int>("running");
    QTest::addColumn<qint64>("held");
    QTest::addColumn<qint64>("need");
    QTest::addColumn<bool>("mayStart");
    QTest::newRow("the first, whatever it needs") << 2 << 1 * GiB << 0 << qint64(0) << 8 * GiB << true;
    QTest::newRow("a second beside a small one") << 2 << 3 * GiB << 1 << 400 * MiB << 400 * MiB << true;
    QTest::newRow("a third where two may run") << 2 << 3 * GiB << 2 << 800 * MiB << 400 * MiB << false;
    QTest::newRow("one core's run") << 1 << 8 * GiB << 1 << 400 * MiB << 400 * MiB << false;
    QTest::newRow("an 8K decode beside another") << 4 << 3 * GiB << 1 << 3 * GiB << 3 * GiB << false;
    QTest::newRow("exactly what is left") << 4 << 3 * GiB << 1 << 2 * GiB << 1 * GiB << true;
    QTest::newRow("memory unknown") << 4 << qint64(0) << 3 << 9 * GiB << 3 * GiB << true;
}

void TestRunCapacity::admission()
{
    QFETCH(int, children);
    QFETCH(qint64, memory);
    QFETCH(int, running);
    QFETCH(qint64, held);
    QFETCH(qint64, need);
    QFETCH(bool, mayStart);
    QCOMPARE(may_start_another(RunCapacity{children, memory}, running, held, need), mayStart);
}

void TestRunCapacity::memory_grows_with_the_picture()
{
    const qint64 unknown = child_memory(0, 0);
    const qint64 sd = child_memory(640, 480);
    const qint64 hd = child_memory(1920, 1080);
    const qint64 uhd8k = child_memory(7680, 4320);
    QVERIFY(unknown > 0 && unknown < sd && sd < hd && hd < uhd8k);
    // On a laptop with 8 GB, four 480p clips fit side by side, two 8K ones do not.
    const RunCapacity laptop = run_capacity(MachineResources{8, 8 * GiB});
    QVERIFY(may_start_another(laptop, 3, 3 * sd, sd));
    QVERIFY(!may_start_another(laptop, 1, uhd8k, uhd8k));
}

QTEST_APPLESS_MAIN(TestRunCapacity)
#include "tst_run_capacity.moc"
