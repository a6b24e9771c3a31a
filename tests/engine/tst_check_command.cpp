#include "command/check_command.h"
#include "process/tool_runner.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCheckCommand : public QObject
{
    Q_OBJECT

private slots:
    void key_frames_where_the_decoder_can_skip_to_them_data();
    void key_frames_where_the_decoder_can_skip_to_them();
    void a_long_copy_has_time_to_be_decoded_data();
    void a_long_copy_has_time_to_be_decoded();
};

void TestCheckCommand::key_frames_where_the_decoder_can_skip_to_them_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("skips");
    QTest::newRow("h264") << u"h264"_s << true;
    QTest::newRow("unknown") << QString() << true;
    QTest::newRow("theora") << u"theora"_s << false;
    QTest::newRow("vp3") << u"vp3"_s << false;
}

void TestCheckCommand::key_frames_where_the_decoder_can_skip_to_them()
{
    QFETCH(QString, codec);
    QFETCH(bool, skips);
    const QStringList args = copy_decode_check_arguments(u"/out/a.mkv"_s, 2, codec);
    QCOMPARE(args.contains(u"nokey"_s), skips);
    QCOMPARE(args.count(u"/out/a.mkv"_s), 2);
    // Frame threads only where every frame is decoded: a decoder that skips frames took
    // longer with them.
    const QStringList keyFrames = args.mid(args.indexOf(u"/out/a.mkv"_s) + 1); // input 1's options on
    QCOMPARE(keyFrames.at(keyFrames.indexOf(u"-threads"_s) + 1), skips ? u"1"_s : u"2"_s);
}

void TestCheckCommand::a_long_copy_has_time_to_be_decoded_data()
{
    QTest::addColumn<double>("seconds"); // 0: unknown
    QTest::addColumn<QString>("codec");
    QTest::addColumn<double>("measuredMs"); // what it took, both cores busy where measured so
    QTest::newRow("unknown length") << 0.0 << u"h264"_s << 0.0;
    // Ten minutes of 1080p phone footage (a key frame a second): 7.3 s with both cores busy.
    QTest::newRow("an hour of 1080p") << 3600.0 << u"h264"_s << 6 * 7300.0;
    QTest::newRow("three hours of 1080p") << 3.0 * 3600 << u"h264"_s << 18 * 7300.0;
    // A minute of 720p Theora decoded whole: 2.5 s idle, twice that busy.
    QTest::newRow("an hour of Theora") << 3600.0 << u"theora"_s << 60 * 2 * 2500.0;
}

void TestCheckCommand::a_long_copy_has_time_to_be_decoded()
{
    QFETCH(double, seconds);
    QFETCH(QString, codec);
    QFETCH(double, measuredMs);
    const int limit = copy_decode_check_limit_ms(seconds > 0 ? std::optional<double>(seconds) : std::nullopt, codec);
    QVERIFY(limit >= ToolRunner::ReadingTimeLimitMs);
    // Room for a slower machine than this one.
    QVERIFY2(limit >= 3 * measuredMs, qPrintable(QString::number(limit)));
}

QTEST_APPLESS_MAIN(TestCheckCommand)
#include "tst_check_command.moc"
