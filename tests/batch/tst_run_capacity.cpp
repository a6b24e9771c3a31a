/*
 * Checks the arithmetic that decides whether a run may start one more child. run_capacity turns
 * cores and free memory into a budget of shares and bytes, encode_needs, rewrap_needs and
 * check_needs give the cost of a task, and may_start_another weighs the running tasks and the next
 * one against the budget. The tables feed made-up machines and frame sizes, so the results do not
 * depend on the computer running the tests.
 */
#include "batch_types.h"
#include "plan/run_capacity.h"

#include <QTest>

// How many children a run keeps going, from the machine and what its items need.
class TestRunCapacity : public QObject
{
    Q_OBJECT

private slots:
    void capacity_from_the_machine_data();
    void capacity_from_the_machine();
    void what_an_encode_needs_data();
    void what_an_encode_needs();
    void admission_data();
    void admission();
};

namespace {

// Typed as 64-bit so that the products below stay in range: 128 * GiB is far beyond what a 32-bit
// int holds.
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;

} // namespace

// From four cores up, the rows expect half the cores as shares, with a ceiling of 8: 16 and 64
// cores both give 8. Below that, two and three cores give 2, and one core or an unknown count
// gives 1. Memory is three quarters of what is available, so 16 GiB leaves 12.
void TestRunCapacity::capacity_from_the_machine_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<int>("shares");
    QTest::addColumn<qint64>("memory");
    QTest::newRow("one core") << 1 << 8 * GiB << 1 << 6 * GiB;
    QTest::newRow("no count") << 0 << 8 * GiB << 1 << 6 * GiB;
    QTest::newRow("two cores") << 2 << 4 * GiB << 2 << 3 * GiB;
    QTest::newRow("three cores") << 3 << 4 * GiB << 2 << 3 * GiB;
    QTest::newRow("four cores") << 4 << 8 * GiB << 2 << 6 * GiB;
    QTest::newRow("eight cores") << 8 << 16 * GiB << 4 << 12 * GiB;
    QTest::newRow("sixteen cores") << 16 << 32 * GiB << 8 << 24 * GiB;
    QTest::newRow("sixty-four cores") << 64 << 128 * GiB << 8 << 96 * GiB;
    // Zero stands for memory that could not be told, and it has to come out as zero, not as a
    // budget of nothing.
    QTest::newRow("memory unknown") << 8 << qint64(0) << 4 << qint64(0);
}

void TestRunCapacity::capacity_from_the_machine()
{
    QFETCH(int, cores);
    QFETCH(qint64, available);
    QFETCH(int, shares);
    QFETCH(qint64, memory);
    const RunCapacity capacity = run_capacity(MachineResources{cores, available});
    QCOMPARE(capacity.shares, shares);
    QCOMPARE(capacity.memory, memory);
}

void TestRunCapacity::what_an_encode_needs_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("shares");
    QTest::addColumn<qint64>("leastMemory");
    QTest::addColumn<qint64>("mostMemory");
    // At least what was measured: 124 MiB at 360p, 539 MiB at 1080p, 678 MiB for 4K
    // scaled to 1080p.
    QTest::newRow("size unknown") << 0 << 0 << 1 << 100 * MiB << 200 * MiB;
    QTest::newRow("360p") << 640 << 360 << 1 << 124 * MiB << 250 * MiB;
    QTest::newRow("720p") << 1280 << 720 << 1 << 200 * MiB << 500 * MiB;
    QTest::newRow("1080p") << 1920 << 1080 << 2 << 539 * MiB << 700 * MiB;
    // Turning the frame on its side changes neither the shares nor the memory range.
    QTest::newRow("portrait 1080p") << 1080 << 1920 << 2 << 539 * MiB << 700 * MiB;
    QTest::newRow("DCI 4K") << 4096 << 2160 << 4 << 678 * MiB << 2 * GiB;
    // Takes as many shares as 4K and differs only in memory. Two of them fit the 8 shares of a
    // large machine, so memory has to decide there.
    QTest::newRow("8K") << 7680 << 4320 << 4 << 2 * GiB << 8 * GiB;
}

void TestRunCapacity::what_an_encode_needs()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, shares);
    QFETCH(qint64, leastMemory);
    QFETCH(qint64, mostMemory);
    const TaskNeeds needs = encode_needs(width, height);
    QCOMPARE(needs.shares, shares);
    // Memory is an estimate, so a range is accepted. The lower end keeps it from falling short of
    // real use, the upper end from blocking neighbours needlessly. On failure the message gives
    // the value in MiB.
    QVERIFY2(needs.memory >= leastMemory && needs.memory <= mostMemory, qPrintable(QString::number(needs.memory / MiB)));
}

void TestRunCapacity::admission_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<QList<TaskNeeds>>("running");
    QTest::addColumn<TaskNeeds>("next");
    QTest::addColumn<bool>("mayStart");
    const TaskNeeds p360 = encode_needs(640, 360);
    const TaskNeeds p720 = encode_needs(1280, 720);
    const TaskNeeds p1080 = encode_needs(1920, 1080);
    const TaskNeeds uhd = encode_needs(3840, 2160);
    const TaskNeeds k8 = encode_needs(7680, 4320);
    // An 8K encode needs 4 shares and at least 2 GiB, but this machine offers 1 share and 768 MiB.
    // With nothing running it must start all the same, or the run would never get to it.
    QTest::newRow("the first, whatever it needs") << 1 << 1 * GiB << QList<TaskNeeds>{} << k8 << true;
    QTest::newRow("one core: one at a time") << 1 << 8 * GiB << QList<TaskNeeds>{p360} << p360 << false;
    QTest::newRow("two cores: two 360p") << 2 << 8 * GiB << QList<TaskNeeds>{p360} << p360 << true;
    QTest::newRow("two cores: two 720p") << 2 << 8 * GiB << QList<TaskNeeds>{p720} << p720 << true;
    QTest::newRow("two cores: no third") << 2 << 8 * GiB << QList<TaskNeeds>{p360, p360} << p360 << false;
    // The 1080p encode holds both shares, and the 360p one would need a third.
    QTest::newRow("two cores: 1080p alone") << 2 << 8 * GiB << QList<TaskNeeds>{p1080} << p360 << false;
    QTest::newRow("eight cores: two 1080p") << 8 << 16 * GiB << QList<TaskNeeds>{p1080} << p1080 << true;
    QTest::newRow("eight cores: 4K alone") << 8 << 16 * GiB << QList<TaskNeeds>{uhd} << p360 << false;
    // Three shares in use and one more make exactly 4, so reaching the budget is still allowed.
    QTest::newRow("eight cores: four 480p") << 8 << 16 * GiB << QList<TaskNeeds>{p360, p360, p360} << p360 << true;
    // The shares fit, 4 and 4 out of 8, but the budget is 6 GiB, three quarters of 8, and two such
    // encodes need more. The next row differs only in memory, which raises the budget to 24 GiB.
    QTest::newRow("sixteen cores: 8K beside 8K, too little memory")
        << 16 << 8 * GiB << QList<TaskNeeds>{k8} << k8 << false;
    QTest::newRow("sixteen cores: 8K beside 8K, memory enough")
        << 16 << 32 * GiB << QList<TaskNeeds>{k8} << k8 << true;
    // With an unknown amount the memory test is left out and the shares decide alone.
    QTest::newRow("memory unknown") << 16 << qint64(0) << QList<TaskNeeds>{k8} << k8 << true;
    // A rewrap works at the disk's speed: one at a time, whatever the cores, and its
    // check beside the next one.
    const TaskNeeds rewrap = rewrap_needs();
    const TaskNeeds decodingCheck = check_needs(true);
    // Four shares are free enough for a second rewrap, so this refusal comes from a limit of its
    // own and not from the budget.
    QTest::newRow("eight cores: one rewrap at a time") << 8 << 16 * GiB << QList<TaskNeeds>{rewrap} << rewrap << false;
    // Two decoding checks already fill both shares, yet the rewrap may start, because its work is
    // reading and writing. The row after it shows that a further decoding check is refused.
    QTest::newRow("two cores: a rewrap beside two copies' checks")
        << 2 << 8 * GiB << QList<TaskNeeds>{decodingCheck, decodingCheck} << rewrap << true;
    QTest::newRow("two cores: no third check") << 2 << 8 * GiB << QList<TaskNeeds>{decodingCheck, decodingCheck, rewrap}
                                             << decodingCheck << false;
    // A check that only reads leaves room for an encode needing both shares. One that decodes does
    // not, as the next row shows.
    QTest::newRow("two cores: an encode beside an output's reading")
        << 2 << 8 * GiB << QList<TaskNeeds>{check_needs(false)} << p1080 << true;
    QTest::newRow("two cores: no 1080p encode beside a decoding check")
        << 2 << 8 * GiB << QList<TaskNeeds>{decodingCheck} << p1080 << false;
    // The reading check left room for a full-size encode on two cores, so its cost is not the
    // cause here. A single core takes tasks strictly one after another.
    QTest::newRow("one core: not even beside a check, so items end in order")
        << 1 << 8 * GiB << QList<TaskNeeds>{check_needs(false)} << p360 << false;
}

void TestRunCapacity::admission()
{
    QFETCH(int, cores);
    QFETCH(qint64, available);
    QFETCH(QList<TaskNeeds>, running);
    QFETCH(TaskNeeds, next);
    QFETCH(bool, mayStart);
    QCOMPARE(may_start_another(run_capacity(MachineResources{cores, available}), running, next), mayStart);
}

// Nothing here needs an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestRunCapacity)
#include "tst_run_capacity.moc"
