/*
 * Feeds made-up `ffmpeg -encoders` listings to choose_h264_encoder() and checks which encoder it
 * picks and whether that one is marked strict. Each row of choice_data() is one listing with its
 * expected answer, and choice() compares them without starting a program.
 */
#include "tools/tools.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestEncoderChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestEncoderChoice::choice_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("name"); // empty: nothing chosen
    QTest::addColumn<bool>("strict");

    const QString x264 = u" V....D libx264              libx264 H.264 / AVC (codec h264)\n"_s;
    const QString nvenc = u" V....D h264_nvenc           NVIDIA NVENC H.264 encoder (codec h264)\n"_s;

    // The preference decides, not the order of the lines: libopenh264 wins although h264_mf is
    // listed first.
    QTest::newRow("both names, h264_mf first") << u" V..... h264_mf  H264 via MediaFoundation (codec h264)\n"
                                                  " V..... libopenh264 OpenH264 (codec h264)\n"_s
                                               << u"libopenh264"_s << false;
    QTest::newRow("h264_mf only") << u" V..... h264_mf  H264 via MediaFoundation (codec h264)\n"_s << u"h264_mf"_s << false;
    // The libx264 line is passed over, and the codec note on the second line gives the generic
    // name.
    QTest::newRow("neither, generic line") << x264 + nvenc << u"h264"_s << true;
    QTest::newRow("only the libx264 line") << x264 << QString() << false;
    QTest::newRow("libopenh264 in capitals") << u" V..... LIBOPENH264 encoder\n"_s << u"libopenh264"_s << false;
    // Leaving out libx264 depends on its case, while libopenh264 is found in capitals as well.
    QTest::newRow("libx264 in capitals is not excluded") << u" V..... LIBX264 encoder (codec h264)\n"_s << u"h264"_s << true;
    QTest::newRow("lower-case v") << u" v..... h264_nvenc (codec h264)\n"_s << QString() << false;
    QTest::newRow("audio line with h264") << u" A..... h264 pretender\n"_s << QString() << false;
    // Here "h264" is only part of "h264_nvenc"; it has to stand as a word of its own to count.
    QTest::newRow("h264 only inside a longer name") << u" V..... h264_nvenc NVIDIA encoder\n"_s << QString() << false;
    QTest::newRow("h264 in parentheses, no indent") << u"V..... foo (h264)\r\n"_s << u"h264"_s << true;
    QTest::newRow("empty listing") << QString() << QString() << false;
}

void TestEncoderChoice::choice()
{
    QFETCH(QString, listing);
    QFETCH(QString, name);
    QFETCH(bool, strict);

    const std::optional<H264Encoder> chosen = choose_h264_encoder(listing);
    // An empty name in the row means that no encoder may be chosen; `strict` is then not looked
    // at.
    QCOMPARE(chosen.has_value(), !name.isEmpty());
    if (chosen) {
        QCOMPARE(chosen->name, name);
        QCOMPARE(chosen->strict, strict);
    }
}

QTEST_GUILESS_MAIN(TestEncoderChoice)
#include "tst_encoder_choice.moc"
