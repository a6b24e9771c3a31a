#include "run/decode_errors.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// The decoding errors of ffmpeg's error output, counted from what real runs wrote and
// from the shapes that carry a count of their own.
class TestDecodeErrors : public QObject
{
    Q_OBJECT

private slots:
    void recorded_runs_data();
    void recorded_runs();
    void shapes_data();
    void shapes();
};

void TestDecodeErrors::recorded_runs_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<bool>("damaged");
    // The last lines of encodes of 10-s clips, as the run keeps them.
    QTest::newRow("healthy") << u"healthy"_s << false;
    // A transport stream cut mid-way, as a recorder or a join leaves it: the pictures
    // before the first key frame are dropped, which no player shows.
    QTest::newRow("joined in a picture group") << u"joined-mid-picture-group"_s << false;
    QTest::newRow("MP4 overwritten in its middle") << u"overwritten-middle-mp4"_s << true;
    QTest::newRow("Matroska overwritten in its middle") << u"overwritten-middle-mkv"_s << true;
    QTest::newRow("HEVC overwritten in its first second") << u"overwritten-start-hevc"_s << true;
}

void TestDecodeErrors::recorded_runs()
{
    QFETCH(QString, recording);
    QFETCH(bool, damaged);
    QFile file(u":/ffmpeg-stderr/%1.txt"_s.arg(recording));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const int count = count_decode_errors(file.readAll());
    QVERIFY2((count >= DamageThreshold) == damaged, qPrintable(QString::number(count)));
    if (!damaged)
        QCOMPARE(count, 0);
}

void TestDecodeErrors::shapes_data()
{
    QTest::addColumn<QByteArray>("standardError");
    QTest::addColumn<int>("count");
    QTest::newRow("nothing") << QByteArray() << 0;
    QTest::newRow("a lost packet")
        << QByteArray("Error while decoding stream #0:1: Invalid data found when processing input\n") << 1;
    QTest::newRow("repeated, past progress written between")
        << QByteArray("[h264 @ 0x55d0] error while decoding MB 3 7, bytestream -5\n"
                      "frame=  120 fps= 60 q=28.0 size=     512kB time=00:00:04.00 bitrate=1048.6kbits/s\r"
                      "    Last message repeated 12 times\n")
        << 13;
    QTest::newRow("a tally of a line that does not count")
        << QByteArray("[h264 @ 0x55d0] non-existing PPS 0 referenced\n    Last message repeated 40 times\n") << 0;
    QTest::newRow("a stretch skipped by the demuxer")
        << QByteArray("[matroska,webm @ 0x55d0] 0x00 at pos 1234 (0x4d2) invalid as first byte of an EBML number\n")
        << DamageThreshold;
    QTest::newRow("a length past the demuxer's bound")
        << QByteArray("[matroska,webm @ 0x55d0] Length 5 indicated by an EBML number's first byte 0x0c at pos "
                      "341515 (0x5360b) exceeds max length 4.\n")
        << DamageThreshold;
    QTest::newRow("lines ending in carriage returns")
        << QByteArray("[aac @ 0x55d0] Reserved bit set.\r\n[aac @ 0x55d0] channel element 3.11 is not allocated\r\n")
        << 2;
}

void TestDecodeErrors::shapes()
{
    QFETCH(QByteArray, standardError);
    QFETCH(int, count);
    QCOMPARE(count_decode_errors(standardError), count);
}

QTEST_GUILESS_MAIN(TestDecodeErrors)
#include "tst_decode_errors.moc"
