/*
 * Checks the parsers that turn ffprobe's and ffmpeg's output into stream facts, bit rates and
 * played lengths, on text alone and without starting a tool. Most tests are tables: a data
 * function fills the rows, and the test of the same name runs once for each. Two parsers feed a
 * later step: rates measured from packets are handed to parse_probe_report along with the JSON,
 * and a Timeline read from packets corrects the stated lengths in with_played_length. An unknown
 * value is an empty optional, an empty string or 0, depending on the field.
 */
#include "media/packet_rates.h"
#include "media/probe.h"
#include "media/stated_length.h"

#include <QTest>

using namespace Qt::StringLiterals;

using OptInt = std::optional<int>;
using OptDouble = std::optional<double>;
using OptRate = std::optional<qint64>;
using Rates = QHash<int, qint64>;

// QtTest pairs a slot with the one of the same name plus _data. Renaming one without the other
// would leave the test without its rows.
class TestProbeParsing : public QObject
{
    Q_OBJECT

private slots:
    void report_data();
    void report();
    void stream_rates_data();
    void stream_rates();
    void packet_rates_data();
    void packet_rates();
    void timeline_data();
    void timeline();
    void played_length();
    void stream_shape();
    void stream_kinds();
    void format_tags_data();
    void format_tags();
    void input_description_data();
    void input_description();
    void still_pictures_data();
    void still_pictures();
};

// Separates text that is no report from a report with gaps. A row with isReport false expects no
// result, and its other columns are not compared.
void TestProbeParsing::report_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isReport");
    QTest::addColumn<OptDouble>("duration");
    QTest::addColumn<OptInt>("width");
    QTest::addColumn<OptInt>("height");

    QTest::newRow("video and audio")
        << QByteArray(R"({"streams":[{"codec_type":"video","width":1920,"height":1080,"r_frame_rate":"30/1"},
                         {"codec_type":"audio"}],"format":{"duration":"12.500000"}})")
        << true << OptDouble(12.5) << OptInt(1920) << OptInt(1080);
    // One unreadable field must not cost the others: the duration is empty, the frame size is
    // kept.
    QTest::newRow("N/A duration keeps the frame size")
        << QByteArray(R"({"streams":[{"codec_type":"video","width":640,"height":480}],"format":{"duration":"N/A"}})")
        << true << OptDouble() << OptInt(640) << OptInt(480);
    QTest::newRow("empty duration") << QByteArray(R"({"streams":[],"format":{"duration":""}})") << true << OptDouble()
                                    << OptInt() << OptInt();
    QTest::newRow("audio only") << QByteArray(R"({"streams":[{"codec_type":"audio"}],"format":{"duration":"3.0"}})")
                                << true << OptDouble(3.0) << OptInt() << OptInt();
    QTest::newRow("audio before video")
        << QByteArray(R"({"streams":[{"codec_type":"audio"},{"codec_type":"video","width":1280,"height":720}],"format":{}})")
        << true << OptDouble() << OptInt(1280) << OptInt(720);
    // The first video stream is used as it stands. Its missing width is not filled from the second
    // stream, as 640 with 720 would be a size that neither stream has.
    QTest::newRow("first of two video streams lacks a width")
        << QByteArray(R"({"streams":[{"codec_type":"video","height":720},{"codec_type":"video","width":640,"height":480}]})")
        << true << OptDouble() << OptInt() << OptInt(720);
    // A side of 0 counts as unknown, so callers see an empty optional and not a size of nothing.
    QTest::newRow("width 0") << QByteArray(R"({"streams":[{"codec_type":"video","width":0,"height":0}]})") << true
                             << OptDouble() << OptInt() << OptInt();
    // An absent streams array is a report with no streams, and so is the empty object below. A
    // streams value of the wrong type, as in the last row, voids the whole report.
    QTest::newRow("missing streams array") << QByteArray(R"({"format":{"duration":"1.5"}})") << true << OptDouble(1.5)
                                           << OptInt() << OptInt();
    QTest::newRow("empty object") << QByteArray("{}") << true << OptDouble() << OptInt() << OptInt();
    QTest::newRow("not JSON") << QByteArray("Invalid data found when processing input") << false << OptDouble()
                              << OptInt() << OptInt();
    QTest::newRow("JSON but not an object") << QByteArray("[1,2]") << false << OptDouble() << OptInt() << OptInt();
    QTest::newRow("streams not an array") << QByteArray(R"({"streams":{}})") << false << OptDouble() << OptInt()
                                          << OptInt();
}

void TestProbeParsing::report()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isReport);
    const std::optional<ProbeResult> result = parse_probe_report(json);
    QCOMPARE(result.has_value(), isReport);
    if (!result)
        return;
    QTEST(result->duration, "duration");
    QTEST(result->width, "width");
    QTEST(result->height, "height");
    // None of these reports states a size, and the field then stays 0.
    QCOMPARE(result->size, 0);
}

// A stream's own rate comes first, then its statistics tags, then a measured rate, then what the
// file's rate leaves. With just the file's 500000 and six channels, the sound is taken to spend
// three pairs of 64000, or 192000, which leaves 308000 for the picture. That estimate is not
// passed on as the sound's rate, which stays empty.
void TestProbeParsing::stream_rates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Rates>("measured"); // from the packets, by stream index
    QTest::addColumn<OptRate>("video");
    QTest::addColumn<OptRate>("audio");

    // The stated 750000 wins over what subtraction would give, 900000 - 64000 = 836000.
    QTest::newRow("both given")
        << QByteArray(R"({"streams":[{"codec_type":"video","bit_rate":"750000"},{"codec_type":"audio","bit_rate":"64000"}],
                         "format":{"bit_rate":"900000"}})")
        << Rates() << OptRate(750000) << OptRate(64000);
    // Matroska and WebM give no stream rates: video gets what the file spends beyond what
    // its audio is taken to spend, 64 kbit/s a channel pair.
    QTest::newRow("only the file's rate")
        << QByteArray(R"({"streams":[{"codec_type":"video"},{"codec_type":"audio","channels":6}],
                         "format":{"bit_rate":"500000"}})")
        << Rates() << OptRate(308000) << OptRate();
    // The tag may carry a language suffix, as in BPS-eng. The rates are taken from the tags and
    // not from the remainder, which would be 2700000 - 128000 = 2572000.
    QTest::newRow("mkvmerge's statistics")
        << QByteArray(R"({"streams":[{"codec_type":"video","tags":{"BPS":"2500000"}},
                                     {"codec_type":"audio","tags":{"BPS-eng":"128000"}}],"format":{"bit_rate":"2700000"}})")
        << Rates() << OptRate(2500000) << OptRate(128000);
    // A known rate replaces the estimate by channels: 1128000 - 128000 = 1000000.
    QTest::newRow("the audio's rate known")
        << QByteArray(R"({"streams":[{"codec_type":"video"},{"codec_type":"audio","bit_rate":"128000"}],
                         "format":{"bit_rate":"1128000"}})")
        << Rates() << OptRate(1000000) << OptRate(128000);
    // The subtraction works the other way round too: 1096000 - 1000000 leaves 96000 for the sound.
    QTest::newRow("the video's rate known")
        << QByteArray(R"({"streams":[{"codec_type":"video","bit_rate":"1000000"},{"codec_type":"audio"}],
                         "format":{"bit_rate":"1096000"}})")
        << Rates() << OptRate(1000000) << OptRate(96000);
    // Without a rate for the file, size and duration give one: 50000 bytes are 400000 bits, over 2
    // seconds 200000 a second. The single stream gets it all.
    QTest::newRow("from size and duration")
        << QByteArray(R"({"streams":[{"codec_type":"audio"}],"format":{"duration":"2.0","size":"50000"}})")
        << Rates() << OptRate() << OptRate(200000);
    // The cover is a video stream by type, but it takes no share, so the sound gets the whole
    // 128000.
    QTest::newRow("a cover picture spends nothing")
        << QByteArray(R"({"streams":[{"codec_type":"audio"},{"codec_type":"video","disposition":{"attached_pic":1}}],
                         "format":{"bit_rate":"128000"}})")
        << Rates() << OptRate() << OptRate(128000);
    // 100000 - 128000 is below zero, and the picture's rate is then unknown rather than negative
    // or 0.
    QTest::newRow("the others spend it all")
        << QByteArray(R"({"streams":[{"codec_type":"video"},{"codec_type":"audio","bit_rate":"128000"}],
                         "format":{"bit_rate":"100000"}})")
        << Rates() << OptRate() << OptRate(128000);
    QTest::newRow("nothing known")
        << QByteArray(R"({"streams":[{"codec_type":"video","bit_rate":"N/A"},{"codec_type":"audio"}],
                         "format":{"duration":"N/A"}})")
        << Rates() << OptRate() << OptRate();
    // ffmpeg's own Matroska: the sound's packets tell its rate, and the picture has the rest.
    QTest::newRow("the sound measured")
        << QByteArray(R"({"streams":[{"index":0,"codec_type":"video"},{"index":1,"codec_type":"audio","channels":2}],
                         "format":{"bit_rate":"500000"}})")
        << Rates{{1, 32000}} << OptRate(468000) << OptRate(32000);
    // Measured rates fill gaps and do not override: 64000 stays although the packets say 32000. In
    // the row before, no rate is stated, so the measured 32000 is used and 500000 - 32000 leaves
    // 468000 for the picture; an estimate for two channels would have left 436000.
    QTest::newRow("a stated rate stands") << QByteArray(R"({"streams":[{"index":0,"codec_type":"audio","bit_rate":"64000"}]})")
                                          << Rates{{0, 32000}} << OptRate() << OptRate(64000);
}

void TestProbeParsing::stream_rates()
{
    QFETCH(QByteArray, json);
    QFETCH(Rates, measured);
    const std::optional<ProbeResult> result = parse_probe_report(json, measured);
    QVERIFY(result);
    OptRate video;
    OptRate audio;
    // The last stream of a type wins here, which is enough because no row has two sounds or two
    // videos.
    for (const StreamFacts &stream : result->streams) {
        if (stream.type == StreamFacts::Type::Video && !stream.attachedPicture)
            video = stream.bitRate;
        else if (stream.type == StreamFacts::Type::Audio)
            audio = stream.bitRate;
    }
    QTEST(video, "video");
    QTEST(audio, "audio");
}

namespace {

// Packets of one stream as ffprobe lists them, every `step` seconds from `from`.
QByteArray packets(double from, int count, double step)
{
    QByteArray listing;
    // Three fixed decimals keep the late times exact: the default format has six significant
    // digits and would turn 86401.44 into 86401.4. Both time fields get the same value, since
    // arg() replaces each %1 at once.
    for (int i = 0; i < count; ++i)
        listing += u"pts_time=%1|dts_time=%1|duration_time=%2\n"_s.arg(from + i * step, 0, 'f', 3).arg(step).toLatin1();
    return listing;
}

} // namespace

// The played length adds up the stretches between jumps and leaves the jumps out. A pause is
// different: packets at 0, 1, 22 and 23, each a second long, play for 24 seconds with no jump, so
// the gap from 2 to 22 counts as playing time.
void TestProbeParsing::timeline_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("played");
    QTest::addColumn<int>("jumps");

    // 100 packets of 0.04 s make 4 seconds. The start at 1.4 is not counted.
    QTest::newRow("one clock") << packets(1.4, 100, 0.04) << true << 4.0 << 0;
    // The first run ends at 5.4 and the next begins at 86401.4. That gap is a jump, so just 4 + 4
    // seconds are played. The next row has the same runs in the other order: a clock that falls
    // back is a jump as well.
    QTest::newRow("a day on") << packets(1.4, 100, 0.04) + packets(86401.4, 100, 0.04) << true << 8.0 << 1;
    QTest::newRow("back to zero") << packets(86401.4, 100, 0.04) + packets(1.4, 100, 0.04) << true << 8.0 << 1;
    // A slide show's or a screen recording's still stretch is no jump.
    QTest::newRow("a pause of twenty seconds") << packets(0, 2, 1) + packets(22, 2, 1) << true << 24.0 << 0;
    // Reordered pictures: their presentation times go back and forth, decoding times on.
    QTest::newRow("reordered")
        << QByteArray("pts_time=0.08|dts_time=0.00|duration_time=0.04\npts_time=0.16|dts_time=0.04|duration_time=0.04\n"
                      "pts_time=0.12|dts_time=0.08|duration_time=0.04\npts_time=0.04|dts_time=0.12|duration_time=0.04\n")
        << true << 0.16 << 0;
    // Presentation times serve where decoding times are missing. With no packet lengths either,
    // the last packet adds nothing: 6.0 - 5.0 = 1.0.
    QTest::newRow("presentation times alone")
        << QByteArray("pts_time=5.0|dts_time=N/A|duration_time=N/A\npts_time=6.0|dts_time=N/A|duration_time=N/A\n")
        << true << 1.0 << 0;
    // A single packet is too little for a timeline, even though it states its length.
    QTest::newRow("one packet") << packets(0, 1, 0.04) << false << 0.0 << 0;
    QTest::newRow("nothing readable") << QByteArray("garbage\n\n") << false << 0.0 << 0;
}

void TestProbeParsing::timeline()
{
    QFETCH(QByteArray, listing);
    QFETCH(bool, read);
    QFETCH(double, played);
    QFETCH(int, jumps);
    const std::optional<Timeline> timeline = parse_timeline(listing);
    QCOMPARE(timeline.has_value(), read);
    if (!read)
        return;
    // The length is worked out in floating point, so it is compared with a tolerance; on failure
    // the message shows the value found.
    QVERIFY2(std::abs(timeline->played - played) < 1e-6, qPrintable(QString::number(timeline->played)));
    QCOMPARE(timeline->jumps, jumps);
}

void TestProbeParsing::played_length()
{
    // A picture and a sound, each as the file states them.
    const auto stated = [](double file, double picture, double sound) {
        // At 15 frames a second, two frames last 0.133 s. The file lengths used below fall on
        // either side: 0.078 is doubtful, 0.14 is not.
        ProbeResult result;
        result.duration = file;
        StreamFacts video;
        video.type = StreamFacts::Type::Video;
        video.frameRate = 15;
        video.duration = picture;
        StreamFacts audio;
        audio.type = StreamFacts::Type::Audio;
        audio.duration = sound;
        result.streams = {video, audio};
        return result;
    };
    // Two recordings run together, the second's clock a day on: every length is cut to
    // what plays.
    const ProbeResult joined = with_played_length(stated(86404, 86404, 2), Timeline{4, 1});
    // 86404 is cut to the 4 seconds played, for the file and the picture. The sound's 2 seconds
    // are already below that and stay.
    QCOMPARE(joined.duration, 4.0);
    QCOMPARE(joined.streams[0].duration, 4.0);
    QCOMPARE(joined.streams[1].duration, 2.0);
    // Less than a frame stated for 19 frames: the streams' lengths came from the same
    // wrong clock, and are no longer known.
    const ProbeResult fleeting = stated(0.078, 0.067, 0.026);
    QVERIFY(stated_length_doubtful(fleeting));
    const Timeline played{1.33, 0};
    // There is no jump in this timeline. It matters because 1.33 s of packets run past the 0.078 s
    // stated, so here the file's length is raised and not cut.
    QVERIFY(plays_past(played, fleeting));
    const ProbeResult believed = with_played_length(fleeting, played);
    QCOMPARE(believed.duration, 1.33);
    QVERIFY(!believed.streams[0].duration && !believed.streams[1].duration);
    // Two frames and more are a length as good as any.
    QVERIFY(!stated_length_doubtful(stated(0.14, 0.14, 0.14)));
}

void TestProbeParsing::packet_rates_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<Rates>("rates");

    // As ffprobe lists them: Opus in 20 ms packets from before zero, and a second track.
    QByteArray twoTracks;
    // Track 1 runs from -0.007 to 1.973, plus the last packet's 0.02: 2 seconds for 8000 bytes, or
    // 32000 bits a second. Track 2 gives no packet lengths, so it spans 1.98 seconds from first to
    // last time: 128000 bits over that is 64646, the fraction dropped. Track 1's lines end with an
    // extra bar, which must not disturb the reading.
    for (int i = 0; i < 100; ++i) {
        twoTracks += "stream_index=1|pts_time=" + QByteArray::number(-0.007 + i * 0.02, 'f', 6)
                     + "|duration_time=0.020000|size=80|\n";
        twoTracks += "stream_index=2|pts_time=" + QByteArray::number(i * 0.02, 'f', 6) + "|duration_time=N/A|size=160\n";
    }
    // 100 packets of 80 bytes over 2 s; the second track's last packet has no length.
    QTest::newRow("two tracks") << twoTracks << Rates{{1, 32000}, {2, 64646}};
    // The packets cover 0.9 seconds, which is too short to give a rate, so the stream is left out
    // of the result instead of getting a 0.
    QTest::newRow("under a second")
        << QByteArray("stream_index=1|pts_time=0.000000|duration_time=0.500000|size=4000\n"
                      "stream_index=1|pts_time=0.500000|duration_time=0.400000|size=4000\n")
        << Rates();
    // Two of the five lines count. The 9999 bytes without a time, the line without a size and the
    // error text are skipped, leaving 2000 bytes, or 16000 bits, over 2 seconds: 8000.
    QTest::newRow("lines without a time or size")
        << QByteArray("stream_index=0|pts_time=N/A|duration_time=0.5|size=9999\n"
                      "stream_index=0|pts_time=0.0|duration_time=1.0|size=1000\n"
                      "stream_index=0|pts_time=1.0|duration_time=1.0\n"
                      "error while reading\n"
                      "stream_index=0|pts_time=1.0|duration_time=1.0|size=1000\n")
        << Rates{{0, 8000}};
    QTest::newRow("nothing") << QByteArray() << Rates();
}

void TestProbeParsing::packet_rates()
{
    QFETCH(QByteArray, listing);
    QTEST(parse_packet_rates(listing), "rates");
}

void TestProbeParsing::stream_shape()
{
    // As ffprobe reports a portrait phone clip: stored landscape, turned by its display matrix.
    const std::optional<ProbeResult> result = parse_probe_report(
        R"({"streams":[{"codec_type":"video","codec_name":"h264","width":3840,"height":2160,
                        "avg_frame_rate":"810000/13487","side_data_list":[{"rotation":-90}],
                        "sample_aspect_ratio":"0:1"},
                       {"codec_type":"video","codec_name":"mpeg4","width":720,"height":576,
                        "avg_frame_rate":"0/0","tags":{"rotate":"180"},"sample_aspect_ratio":"64:45"}]})");
    QVERIFY(result);
    const StreamFacts &phone = result->streams.at(0);
    QCOMPARE(phone.codec, u"h264"_s);
    // Width stays as stored, 3840, although the picture is shown upright; quarterTurned carries
    // the turn, and whoever needs the shown size has to swap the sides.
    QCOMPARE(phone.width, 3840);
    QVERIFY(phone.quarterTurned);
    // The fraction is divided out: 810000 / 13487 is about 60.0578.
    QVERIFY(qAbs(phone.frameRate - 60.057) < 0.001);
    // An aspect of 0:1 means not known and is kept as 0, which users of the field must expect
    // before they multiply by it.
    QCOMPARE(phone.sampleAspect, 0.0);
    // The older rotate tag of 180 leaves width and height in their places, so it is no quarter
    // turn.
    QVERIFY(!result->streams.at(1).quarterTurned);
    QVERIFY(qAbs(result->streams.at(1).sampleAspect - 64.0 / 45) < 1e-9);
    // 0/0 must come out as 0 and not as the result of a division by zero.
    QCOMPARE(result->streams.at(1).frameRate, 0.0);
}

void TestProbeParsing::stream_kinds()
{
    // A Matroska film as ffprobe reports it: lengths only in tags, colours half said, a
    // sound whose format ffmpeg does not know, subtitles, a font and telemetry.
    const std::optional<ProbeResult> result = parse_probe_report(
        R"({"streams":[{"index":0,"codec_type":"video","codec_name":"mjpeg","tags":{"DURATION":"00:00:00.040000000"}},
                       {"index":1,"codec_type":"video","codec_name":"hevc","color_transfer":"smpte2084",
                        "color_primaries":"unknown","tags":{"DURATION-eng":"01:02:03.500000000"}},
                       {"index":2,"codec_type":"audio","tags":{"title":"空间音频"}},
                       {"index":3,"codec_type":"subtitle","codec_name":"subrip","duration":"12.5",
                        "tags":{"DURATION":"00:00:20.000000000","title":"简体"}},
                       {"index":4,"codec_type":"attachment","codec_name":"ttf"},
                       {"index":5,"codec_type":"data","codec_tag_string":"gpmd"}]})");
    QVERIFY(result);
    const SourceFacts &streams = result->streams;
    // Streams of each kind are kept, in the report's order, so positions in the list match the
    // indexes above.
    QCOMPARE(streams.size(), 6);
    QCOMPARE(streams[0].duration, 0.04);
    // Read from DURATION-eng, the tag with a language suffix: 3600 + 2 * 60 + 3.5 = 3723.5
    // seconds.
    QCOMPARE(streams[1].duration, 3723.5);
    QCOMPARE(streams[1].colorTransfer, u"smpte2084"_s);
    // The word "unknown" becomes an empty string, the same as a field that is absent, so one check
    // covers both.
    QVERIFY(streams[1].colorPrimaries.isEmpty());
    QVERIFY(streams[1].colorMatrix.isEmpty());
    // Without a codec name the stream still counts as sound; just its codec is empty.
    QCOMPARE(streams[2].type, StreamFacts::Type::Audio);
    QVERIFY(streams[2].codec.isEmpty());
    QCOMPARE(streams[2].title, u"空间音频"_s);
    QCOMPARE(streams[3].type, StreamFacts::Type::Subtitle);
    QCOMPARE(streams[3].duration, 12.5); // the stream's own length first
    QCOMPARE(streams[3].title, u"简体"_s);
    QCOMPARE(streams[4].type, StreamFacts::Type::Attachment);
    QCOMPARE(streams[5].type, StreamFacts::Type::Data);
    QCOMPARE(streams[5].codecTag, u"gpmd"_s);

    // A camcorder's transport stream may turn interlaced after its first pictures.
    const QByteArray camcorder = R"({"format":{"format_name":"%1"},
                                     "streams":[{"codec_type":"video","field_order":"progressive"}]})";
    // Each call fills in the container's name on a copy, because replace() changes the array it is
    // called on. The stated field order is kept for a mov file and dropped for mpegts and mpeg,
    // where it may not hold for the whole recording.
    QCOMPARE(parse_probe_report(QByteArray(camcorder).replace("%1", "mov,mp4,m4a,3gp,3g2,mj2"))->streams[0].fieldOrder,
             u"progressive"_s);
    for (const char *container : {"mpegts", "mpeg"})
        QVERIFY(parse_probe_report(QByteArray(camcorder).replace("%1", container))->streams[0].fieldOrder.isEmpty());
}

// The creation time is expected as the very text of the tag, and as an empty string without one.
// quickTimeKeys is true in the row with com.apple.quicktime keys; neither a location nor
// com.android.version sets it.
void TestProbeParsing::format_tags_data()
{
    QTest::addColumn<QByteArray>("tags");
    QTest::addColumn<QString>("creationTime");
    QTest::addColumn<bool>("quickTimeKeys");
    QTest::newRow("none") << QByteArray("{}") << QString() << false;
    QTest::newRow("an iPhone") << QByteArray(R"({"creation_time":"2019-07-24T08:25:57.000000Z",
        "com.apple.quicktime.location.ISO6709":"+32.0929+034.8620+028.516/","com.apple.quicktime.make":"Apple"})")
                               << u"2019-07-24T08:25:57.000000Z"_s << true;
    // A standard tag that every output keeps by itself.
    QTest::newRow("an Android phone") << QByteArray(R"({"location":"+32.0929+034.8620/","location-eng":"+32.0929+034.8620/",
        "com.android.version":"13"})") << QString() << false;
    // An encoder's creation time is passed on like a phone's; the tags around it make no
    // difference.
    QTest::newRow("an encoder's tags only") << QByteArray(R"({"major_brand":"isom","encoder":"Lavf59.27.100",
        "creation_time":"2020-01-01T00:00:00.000000Z"})") << u"2020-01-01T00:00:00.000000Z"_s << false;
}

void TestProbeParsing::format_tags()
{
    QFETCH(QByteArray, tags);
    QFETCH(QString, creationTime);
    QFETCH(bool, quickTimeKeys);
    // The row's tags are an object of their own, so they are joined into the report before the two
    // closing braces.
    const std::optional<ProbeResult> result =
        parse_probe_report(R"({"streams":[],"format":{"duration":"1.0","tags":)" + tags + "}}");
    QVERIFY(result);
    QCOMPARE(result->format.creationTime, creationTime);
    QCOMPARE(result->format.quickTimeKeys, quickTimeKeys);
    // The parser sees the report's text and no file, so it has no modification time to give.
    QVERIFY(!result->format.fileModified.isValid());
}

// These rows hold what ffmpeg prints about an input. parse_input_description returns a plain
// ProbeResult, so text with nothing usable gives empty fields and not a missing result.
void TestProbeParsing::input_description_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptDouble>("duration");
    QTest::addColumn<OptInt>("width");
    QTest::addColumn<OptInt>("height");

    const QString header = u"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mp4':\n"_s;
    // 3600 + 2 * 60 + 3.5 = 3723.5. The frame size is found although more text follows it.
    QTest::newRow("duration and size")
        << header + u"  Duration: 01:02:03.50, start: 0.000000, bitrate: 1205 kb/s\n"
                    "  Stream #0:0(und): Video: h264 (High), yuv420p(progressive), 1920x1080 [SAR 1:1 DAR 16:9], 25 fps\n"
                    "At least one output file must be specified\n"_s
        << OptDouble(3723.5) << OptInt(1920) << OptInt(1080);
    QTest::newRow("N/A duration") << u"  Duration: N/A, bitrate: N/A\n  Stream #0:0: Video: mjpeg, 640x480\n"_s
                                  << OptDouble() << OptInt(640) << OptInt(480);
    // The pattern needs a fraction after the seconds; a bare 00:00:05 is left unread.
    QTest::newRow("seconds without a decimal point") << u"  Duration: 00:00:05, start: 0\n"_s << OptDouble() << OptInt()
                                                     << OptInt();
    // Both sides need more than one digit. The next row shows the use of this rule: 0x31637661
    // also looks like a size, but its 0 is a single digit, so the search goes on to 1280x720.
    QTest::newRow("one-digit side does not count") << u"  Stream #0:0: Video: rawvideo, 8x8, 1 fps\n"_s << OptDouble()
                                                   << OptInt() << OptInt();
    QTest::newRow("codec tag before the real size")
        << u"  Stream #0:0: Video: h264 (avc1 / 0x31637661), yuv420p, 1280x720, 25 fps\r\n"_s << OptDouble() << OptInt(1280)
        << OptInt(720);
    // The first duration and the first size count, and later ones do not replace them.
    QTest::newRow("first of two matches") << u"  Duration: 00:00:01.00\n  Duration: 00:00:09.00\n"
                                             "  Stream #0:0: Video: vp9, 320x240\n  Stream #0:1: Video: vp9, 640x480\n"_s
                                          << OptDouble(1.0) << OptInt(320) << OptInt(240);
    QTest::newRow("nothing") << u"x.bin: Invalid data found when processing input\n"_s << OptDouble() << OptInt()
                             << OptInt();
}

void TestProbeParsing::input_description()
{
    QFETCH(QString, text);
    const ProbeResult result = parse_input_description(text);
    QTEST(result.duration, "duration");
    QTEST(result.width, "width");
    QTEST(result.height, "height");
}

// Container and streams together decide. One of ffmpeg's picture readers, such as jpeg_pipe or
// image2, marks a still, a GIF needs a frame count of 1, and a sound beside the picture rules a
// still out. The kind is then named after the codec, with an empty string for a file that is no
// still.
void TestProbeParsing::still_pictures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("kind");
    const auto report = [](const char *format, const char *streams) {
        return QByteArray(R"({"format":{"format_name":")") + format + R"("},"streams":[)" + streams + "]}";
    };
    const char *jpeg = R"({"codec_type":"video","codec_name":"mjpeg","width":640,"height":480})";
    // The file's name plays no part: the report has no name in it, and the kind follows from the
    // container and the codec.
    QTest::newRow("a JPEG named .mp4") << report("jpeg_pipe", jpeg) << u"JPEG"_s;
    QTest::newRow("a PNG") << report("png_pipe", R"({"codec_type":"video","codec_name":"png"})") << u"PNG"_s;
    QTest::newRow("a WebP") << report("webp_pipe", R"({"codec_type":"video","codec_name":"webp"})") << u"WebP"_s;
    QTest::newRow("a BMP") << report("bmp_pipe", R"({"codec_type":"video","codec_name":"bmp"})") << u"BMP"_s;
    // A codec without a special spelling gets its own name in capitals: qoi becomes QOI.
    QTest::newRow("a kind by ffmpeg's name") << report("qoi_pipe", R"({"codec_type":"video","codec_name":"qoi"})")
                                             << u"QOI"_s;
    QTest::newRow("an image sequence") << report("image2", jpeg) << u"JPEG"_s;
    QTest::newRow("a GIF of one frame") << report("gif", R"({"codec_type":"video","codec_name":"gif","nb_frames":"1"})")
                                        << u"GIF"_s;
    QTest::newRow("an animated GIF") << report("gif", R"({"codec_type":"video","codec_name":"gif","nb_frames":"20"})")
                                     << QString();
    // Without a frame count a GIF may be animated, so it is not called a still.
    QTest::newRow("a GIF of frames untold") << report("gif", R"({"codec_type":"video","codec_name":"gif"})") << QString();
    // The same stream as in the JPEG row, but avi is a video container, so the codec alone does
    // not make a still.
    QTest::newRow("a MJPEG video") << report("avi", jpeg) << QString();
    // The joined array is a temporary that lasts until the end of the whole expression, so its
    // constData() is valid while report() reads it.
    QTest::newRow("a cover beside a song") << report("image2", (QByteArray(jpeg) + R"(,{"codec_type":"audio"})").constData())
                                           << QString();
    QTest::newRow("a video") << report("mov,mp4,m4a,3gp,3g2,mj2", R"({"codec_type":"video","codec_name":"h264"})")
                             << QString();
}

void TestProbeParsing::still_pictures()
{
    QFETCH(QByteArray, json);
    const std::optional<ProbeResult> result = parse_probe_report(json);
    QVERIFY(result);
    QTEST(result->format.stillPicture, "kind");
}

// The main function made here uses QCoreApplication, so the tests run without a display. The class
// is declared in a .cpp file, so moc's output has to be included after it.
QTEST_GUILESS_MAIN(TestProbeParsing)
#include "tst_probe_parsing.moc"
