#include "fake_tools.h"
#include "presets.h"
#include "tools.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The fake ffmpeg beside the program plays the encoder listing.
class TestEncoderDetection : public QObject
{
    Q_OBJECT

private slots:
    void failed_listing_caches_nothing_and_a_found_choice_stays();
};

void TestEncoderDetection::failed_listing_caches_nothing_and_a_found_choice_stays()
{
    FakeTools fakes;
    fakes.script(u"ffmpeg"_s, u"[always]\nout  V..... libopenh264 OpenH264\nexit 1\n"_s);
    QVERIFY(!detect_h264_encoder().found());
    QVERIFY(!detect_h264_encoder().found());
    const QList<FakeCall> failed = fakes.calls(u"ffmpeg"_s);
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.first().args, (QStringList{u"-hide_banner"_s, u"-encoders"_s}));

    // While no encoder is found, every command build runs the listing again and fails.
    QString error;
    QVERIFY(!build_ffmpeg_args(u"a.mp4"_s, u"b.mp4"_s, PresetChoice{PresetKey::Short, std::nullopt}, &error));
    QCOMPARE(error, ENGINE_MISSING_MESSAGE);
    QCOMPARE(fakes.calls(u"ffmpeg"_s).size(), 3);
    fakes.clear_log(u"ffmpeg"_s);

    fakes.script(u"ffmpeg"_s, u"[always]\nout Encoders:\nout  V....D libx264 libx264 (codec h264)\n"
                              "out  V....D h264_v4l2m2m V4L2 mem2mem H.264 encoder wrapper (codec h264)\n"_s);
    H264Encoder encoder = detect_h264_encoder();
    QCOMPARE(encoder.name, u"h264"_s);
    QVERIFY(encoder.strict);
    QCOMPARE(fakes.calls(u"ffmpeg"_s).size(), 1);

    fakes.script(u"ffmpeg"_s, u"[always]\nout  V..... libopenh264 OpenH264\n"_s);
    encoder = detect_h264_encoder();
    QCOMPARE(encoder.name, u"h264"_s);
    QVERIFY(encoder.strict);
    QCOMPARE(fakes.calls(u"ffmpeg"_s).size(), 1);
}

QTEST_GUILESS_MAIN(TestEncoderDetection)
#include "tst_encoder_detection.moc"
