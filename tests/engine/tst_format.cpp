/*
 * Checks how seconds and byte counts become text and how a double is rounded when it lies halfway
 * between two whole numbers. The slots come in pairs: Qt Test calls the `_data` slot first to fill
 * a table, then runs its partner once per row, where QFETCH reads the input and QTEST compares the
 * result with the named column. No state passes from one row to the next.
 */
#include "format.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestFormat : public QObject
{
    Q_OBJECT

private slots:
    void duration_data();
    void duration();
    void size_data();
    void size();
    void half_even_data();
    void half_even();
};

void TestFormat::duration_data()
{
    QTest::addColumn<std::optional<double>>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("absent") << std::optional<double>() << u"-"_s;
    QTest::newRow("zero") << std::optional<double>(0) << u"00:00:00"_s;
    QTest::newRow("cut, not rounded") << std::optional<double>(59.999) << u"00:00:59"_s;
    QTest::newRow("hours minutes seconds") << std::optional<double>(3723.9) << u"01:02:03"_s;
    QTest::newRow("more than 99 hours") << std::optional<double>(360000) << u"100:00:00"_s;
}

void TestFormat::duration()
{
    QFETCH(std::optional<double>, seconds);
    QTEST(format_duration(seconds), "text");
}

void TestFormat::size_data()
{
    QTest::addColumn<std::optional<qint64>>("bytes");
    QTest::addColumn<QString>("text");
    const qint64 tb = qint64(1) << 40;
    QTest::newRow("absent") << std::optional<qint64>() << u"-"_s;
    // Zero bytes read the same as an absent size, unlike a zero duration, which is shown as
    // 00:00:00.
    QTest::newRow("0") << std::optional<qint64>(0) << u"-"_s;
    QTest::newRow("1") << std::optional<qint64>(1) << u"1 B"_s;
    QTest::newRow("1023") << std::optional<qint64>(1023) << u"1023 B"_s;
    QTest::newRow("1024") << std::optional<qint64>(1024) << u"1.0 KB"_s;
    // 1280 / 1024 is exactly 1.25, so the tie goes to the even digit 2; 1792 / 1024 is 1.75 and
    // goes up to 8.
    QTest::newRow("1280, a tie to even") << std::optional<qint64>(1280) << u"1.2 KB"_s;
    QTest::newRow("1792, a tie to even upwards") << std::optional<qint64>(1792) << u"1.8 KB"_s;
    // The unit is chosen before rounding: 1048575 is below 1024^2, so it stays in KB although
    // 1023.999 is printed as 1024.0.
    QTest::newRow("1048575 rounds to 1024.0 KB") << std::optional<qint64>(1048575) << u"1024.0 KB"_s;
    QTest::newRow("1048576") << std::optional<qint64>(1048576) << u"1.0 MB"_s;
    QTest::newRow("1.5 GB") << std::optional<qint64>(3 * (qint64(1) << 29)) << u"1.5 GB"_s;
    QTest::newRow("1024^4") << std::optional<qint64>(tb) << u"1.0 TB"_s;
    // TB is the largest unit, so greater values just count on in it.
    QTest::newRow("1024^5") << std::optional<qint64>(tb * 1024) << u"1024.0 TB"_s;
}

void TestFormat::size()
{
    QFETCH(std::optional<qint64>, bytes);
    QTEST(format_size(bytes), "text");
}

void TestFormat::half_even_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("42.5") << 42.5 << 42.0;
    QTest::newRow("43.5") << 43.5 << 44.0;
    QTest::newRow("99.0") << 99.0 << 99.0;
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("12.51") << 12.51 << 13.0;
    QTest::newRow("12.49") << 12.49 << 12.0;
}

void TestFormat::half_even()
{
    QFETCH(double, value);
    QTEST(round_half_even(value), "rounded");
}

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
