#include "plan/space_check.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Two disks: "/big" with room, everything else on a small one.
class TwoDisks : public SpaceSource
{
public:
    std::optional<VolumeSpace> volume_of(const QString &folder) const override
    {
        if (folder.startsWith(u"/unknown"_s))
            return std::nullopt;
        if (folder.startsWith(u"/big"_s))
            return VolumeSpace{u"big"_s, 1'000'000'000};
        return VolumeSpace{u"small"_s, 3'000'000};
    }
};

// The source's picture and sound spend these rates; 0 for one it does not state.
RunItem item(const QString &path, qint64 bitRate, double seconds, qint64 sourceSize = 0,
             const QList<qint64> &streamRates = {})
{
    RunItem item;
    item.plannedPath = path;
    item.expectedBitRate = bitRate;
    ProbeResult facts;
    facts.duration = seconds;
    facts.size = sourceSize;
    for (qsizetype i = 0; i < streamRates.size(); ++i) {
        StreamFacts stream;
        stream.type = i == 0 ? StreamFacts::Type::Video : StreamFacts::Type::Audio;
        if (streamRates[i] > 0)
            stream.bitRate = streamRates[i];
        facts.streams << stream;
    }
    item.file.probe = facts;
    return item;
}

} // namespace

class TestSpaceCheck : public QObject
{
    Q_OBJECT

private slots:
    void estimate_data();
    void estimate();
    void shortfalls_by_volume();
};

void TestSpaceCheck::estimate_data()
{
    QTest::addColumn<qint64>("bitRate");
    QTest::addColumn<double>("seconds"); // negative: the probe told none
    QTest::addColumn<qint64>("sourceSize");
    QTest::addColumn<QList<qint64>>("streamRates");
    QTest::addColumn<double>("pictureSeconds"); // the first stream's own length; negative: unsaid
    QTest::addColumn<qint64>("bytes");
    // A rate over the duration, and the container's one percent.
    const QList<qint64> none;
    QTest::newRow("rate") << qint64(2'000'000) << 8.0 << qint64(0) << none << -1.0 << qint64(2'020'000);
    // A stream copy keeps what the source holds.
    QTest::newRow("stream copy") << qint64(0) << 8.0 << qint64(5'000'000) << none << -1.0 << qint64(5'000'000);
    QTest::newRow("no duration") << qint64(2'000'000) << -1.0 << qint64(700) << none << -1.0 << qint64(700);
    // 1 MB at 1 Mbit/s lasts 8 s, whatever the container says.
    const QList<qint64> stated{800'000, 200'000};
    QTest::newRow("a length the size cannot hold") << qint64(2'000'000) << 3600.0 << qint64(1'000'000) << stated
                                                   << -1.0 << qint64(2'020'000);
    QTest::newRow("a size beyond the length") << qint64(2'000'000) << 8.0 << qint64(9'000'000) << stated
                                              << -1.0 << qint64(2'020'000);
    QTest::newRow("rates unstated") << qint64(2'000'000) << 8.0 << qint64(100) << QList<qint64>{0, 0}
                                    << -1.0 << qint64(2'020'000);
    // A few frames of a picture at a high rate beside 8 s of sound: the size holds both.
    QTest::newRow("a picture shorter than the file") << qint64(2'000'000) << 8.0 << qint64(1'000'000)
                                                     << QList<qint64>{50'000'000, 500'000} << 0.08 << qint64(2'020'000);
}

void TestSpaceCheck::estimate()
{
    QFETCH(qint64, bitRate);
    QFETCH(double, seconds);
    QFETCH(qint64, sourceSize);
    QFETCH(QList<qint64>, streamRates);
    QFETCH(double, pictureSeconds);
    RunItem estimated = item(u"/o/a.mp4"_s, bitRate, seconds, sourceSize, streamRates);
    if (pictureSeconds >= 0)
        estimated.file.probe->streams[0].duration = pictureSeconds;
    if (seconds < 0)
        estimated.file.probe->duration.reset();
    QTEST(estimated_output_size(estimated), "bytes");
}

void TestSpaceCheck::shortfalls_by_volume()
{
    RunPlan plan;
    plan.root = u"/out"_s;
    plan.items << item(u"/out/a/1_转码.mp4"_s, 1'000'000, 10.0) // 1.26 MB
               << item(u"/big/2_转码.mp4"_s, 100'000'000, 60.0) // fits the big disk
               << item(u"/out/b/3_转码.mp4"_s, 1'000'000, 10.0) // 1.26 MB: together 2.5 MB
               << item(u"/unknown/4_转码.mp4"_s, 1'000'000, 10.0); // the system cannot tell
    QVERIFY(space_shortfalls(plan, TwoDisks()).isEmpty());

    RunItem refused = item(u"/out/5_转码.mp4"_s, 100'000'000, 60.0);
    refused.refusal = ItemFailure{FailureCause::ArgsFailed, {}};
    plan.items << refused;
    QVERIFY(space_shortfalls(plan, TwoDisks()).isEmpty());

    plan.items << item(u"/out/c/6_转码.mp4"_s, 1'000'000, 10.0);
    const QList<SpaceShortfall> shortfalls = space_shortfalls(plan, TwoDisks());
    QCOMPARE(shortfalls.size(), 1);
    // Named by the output folder, which is on that disk.
    QCOMPARE(shortfalls[0].folder, u"/out"_s);
    QCOMPARE(shortfalls[0].needed, qint64(3 * 1'262'500));
    QCOMPARE(shortfalls[0].available, qint64(3'000'000));

    // A root on another disk: the first folder on the short one names it.
    plan.root = u"/big"_s;
    QCOMPARE(space_shortfalls(plan, TwoDisks()).value(0).folder, u"/out/a"_s);
}

QTEST_GUILESS_MAIN(TestSpaceCheck)
#include "tst_space_check.moc"
