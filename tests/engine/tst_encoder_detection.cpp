/*
 * Checks that EngineDetection turns two ffmpeg listings, encoders and filters, into one set of
 * capabilities, and that it still answers when ffmpeg hangs. A test writes a script for the fake
 * ffmpeg, calls detect(), which runs a detection to its `finished` signal, and then reads back
 * from the fake which calls were made. The script must be in place before detect() starts the
 * tool.
 */
#include "tools/engine_detection.h"
#include "fake_tools.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Headings of the script's sections: the lines after each are what the fake plays when asked for
// that listing.
const QString Encoders = u"[when -encoders]\n"_s;
const QString Filters = u"[when -filters]\n"_s;

// Waits three times the limit, so even two listings timing out one after the other would fit: with
// 3000 ms each, 6 s of 9 s. No value means that the signal never came.
std::optional<EngineCapabilities> detect(int limitMs = ToolRunner::ReadingTimeLimitMs)
{
    EngineDetection detection;
    detection.set_time_limit(limitMs);
    QSignalSpy spy(&detection, &EngineDetection::finished);
    detection.start(locate_tools().ffmpeg);
    if (!spy.wait(3 * limitMs))
        return std::nullopt;
    return spy.first().first().value<EngineCapabilities>();
}

} // namespace

// The fake ffmpeg beside the program plays the encoder and filter listings.
class TestEncoderDetection : public QObject
{
    Q_OBJECT

private slots:
    void listings_data();
    void listings();
    void hung_listing_ends_at_the_limit();
};

void TestEncoderDetection::listings_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("toneMapping");

    const QString filters = Filters + u"out  .SC zscale            V->V       Apply resizing\n"
                                      u"out  .S. tonemap           V->V       Conversion\n"_s;
    QTest::newRow("OpenH264 and the tone-mapping filters")
        << Encoders + u"out  V..... libopenh264 OpenH264\n"_s + filters << u"libopenh264"_s << false << true;
    // The listings are judged apart: a failed encoder listing is dropped although it printed a
    // usable line, while tone mapping is still found.
    QTest::newRow("a failed encoder listing gives no encoder")
        << Encoders + u"out  V..... libopenh264 OpenH264\nexit 1\n"_s + filters << QString() << false << true;
    // zscale without tonemap is not enough for tone mapping; both filters are needed.
    QTest::newRow("the generic h264 line, and no tonemap")
        << Encoders + u"out Encoders:\nout  V....D libx264 libx264 (codec h264)\n"
                      u"out  V....D h264_v4l2m2m V4L2 mem2mem H.264 encoder wrapper (codec h264)\n"_s
               + Filters + u"out  .SC zscale            V->V       Apply resizing\n"_s
        << u"h264"_s << true << false;
}

void TestEncoderDetection::listings()
{
    QFETCH(QString, script);
    FakeTools fakes;
    fakes.script(u"ffmpeg"_s, script);
    const std::optional<EngineCapabilities> found = detect();
    QVERIFY(found);
    QTEST(found->encoder.name, "encoder");
    QTEST(found->encoder.strict, "strict");
    QTEST(found->toneMapping, "toneMapping");
    QStringList asked;
    for (const FakeCall &call : fakes.calls(u"ffmpeg"_s))
        asked << call.args.join(u' ');
    // Sorted, because the order in which the two calls are recorded is not part of the rule.
    asked.sort();
    QCOMPARE(asked, (QStringList{u"-hide_banner -encoders"_s, u"-hide_banner -filters"_s}));
}

void TestEncoderDetection::hung_listing_ends_at_the_limit()
{
    FakeTools fakes;
    fakes.script(u"ffmpeg"_s, u"[always]\nhang\n"_s);
    const std::optional<EngineCapabilities> found = detect(3000);
    QVERIFY(found);
    QVERIFY(!found->encoder.found());
    const QList<FakeCall> calls = fakes.calls(u"ffmpeg"_s);
    // Both listings were asked for although neither ended by itself, and their processes must be
    // gone afterwards, not merely given up on.
    QCOMPARE(calls.size(), 2);
    for (const FakeCall &call : calls)
        QTRY_VERIFY_WITH_TIMEOUT(process_reaped(call.pid), 10000);
}

QTEST_GUILESS_MAIN(TestEncoderDetection)
#include "tst_encoder_detection.moc"
