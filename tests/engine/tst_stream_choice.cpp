/*
 * Feeds hand-built stream lists to choose_streams and checks which streams it keeps, in what
 * order, and what it reports as left out. The helpers in the anonymous namespace make one stream
 * or one expected result each, and the two data slots combine them into table rows. One table
 * mixes encodes and copies; the other holds copies only, container by container, and adds the
 * sounds to be encoded and the obstacle to a copy. The test slots flatten the returned choice into
 * plain index lists, so the rows can be compared by value.
 */
#include "engine_types.h"
#include "command/stream_choice.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Type = StreamFacts::Type;

StreamFacts stream(int index, Type type, const QString &codec)
{
    StreamFacts facts;
    facts.index = index;
    facts.type = type;
    facts.codec = codec;
    return facts;
}

StreamFacts moving(int index, const QString &codec = u"h264"_s, std::optional<double> duration = std::nullopt)
{
    StreamFacts facts = stream(index, Type::Video, codec);
    facts.duration = duration;
    return facts;
}

// Has the same Type::Video as a moving picture; the attachedPicture flag alone marks it as cover
// art. The codec can be changed to test a container that does not hold it, as with "gif" in MP4.
StreamFacts cover(int index, const QString &codec = u"mjpeg"_s)
{
    StreamFacts facts = stream(index, Type::Video, codec);
    facts.attachedPicture = true;
    return facts;
}

StreamFacts sound(int index, const QString &codec = u"aac"_s)
{
    return stream(index, Type::Audio, codec);
}

StreamFacts subtitle(int index, const QString &codec)
{
    return stream(index, Type::Subtitle, codec);
}

OutputSettings settings(const QString &fmt, bool copy = false)
{
    CustomOptions options;
    options.container = container_named(fmt);
    options.keep_codec = copy;
    return output_settings({PresetKey::Custom, options});
}

// The arguments stand in the order of the first members of LeftOut, as the aggregate is filled by
// position. The counts that left_besides sets keep their defaults here, so a row using this helper
// also checks that no attachment, data or telemetry is reported.
LeftOut left(int audio, int subtitles, bool cover = false, int videos = 0)
{
    return LeftOut{audio, subtitles, cover, videos};
}

LeftOut left_besides(int attachments, int data, int telemetry = 0)
{
    LeftOut left;
    left.attachments = attachments;
    left.data = data;
    left.telemetry = telemetry;
    return left;
}

// Leaves the codec empty, so a stream made here can be recognised by its tag alone.
StreamFacts tagged(int index, Type type, const QString &codecTag)
{
    StreamFacts facts = stream(index, type, QString());
    facts.codecTag = codecTag;
    return facts;
}

} // namespace

// Qt Test runs each test slot once for each row of the slot with the same name plus _data. The
// pairs are found by name at run time, so a rename must cover both.
class TestStreamChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void copy_per_container_data();
    void copy_per_container();
};

void TestStreamChoice::choice_data()
{
    QTest::addColumn<OutputSettings>("settings");
    QTest::addColumn<SourceFacts>("source");
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<QList<int>>("kept"); // stream indices, in the output's order
    QTest::addColumn<LeftOut>("leftOut");

    const OutputSettings mp4 = settings(u"mp4"_s);
    const OutputSettings mkv = settings(u"mkv"_s);
    const OutputSettings mov = settings(u"mov"_s);
    const OutputSettings avi = settings(u"avi"_s);
    // The index is 3 although some rows list it third: kept holds StreamFacts::index, not a
    // position in the list.
    const StreamFacts timecode = tagged(3, Type::Data, u"tmcd"_s);
    const StreamFacts unknown = stream(4, Type::Other, QString());
    const SourceFacts film{moving(0),           sound(1),
                           sound(2, u"ac3"_s),  subtitle(3, u"subrip"_s),
                           subtitle(4, u"ass"_s), subtitle(5, u"dvd_subtitle"_s),
                           subtitle(6, u"hdmv_pgs_subtitle"_s)};

    // Where mapped is false the choice still names its streams, so kept is checked in these rows
    // too.
    QTest::newRow("one picture, one sound: ffmpeg's own choice")
        << mp4 << SourceFacts{moving(0), sound(1)} << false << QList<int>{0, 1} << left(0, 0);
    QTest::newRow("a timecode and a stream of no known kind change nothing")
        << mp4 << SourceFacts{moving(0), sound(1), timecode, unknown} << false << QList<int>{0, 1} << left(0, 0);
    // The cover has index 2 but comes before the sound, as choice() collects the video and the
    // cover first: 0, 2, 1.
    QTest::newRow("a video's cover art is kept in MP4")
        << mp4 << SourceFacts{moving(0), sound(1), cover(2)} << true << QList<int>{0, 2, 1} << left(0, 0);
    QTest::newRow("and noted in Matroska")
        << mkv << SourceFacts{moving(0), sound(1), cover(2)} << true << QList<int>{0, 1} << left(0, 0, true);
    const SourceFacts fansub{moving(0), sound(1), subtitle(2, u"ass"_s), stream(3, Type::Attachment, u"ttf"_s),
                             stream(4, Type::Attachment, u"otf"_s)};
    QTest::newRow("fonts are kept in Matroska") << mkv << fansub << true << QList<int>{0, 1, 2, 3, 4} << left(0, 0);
    QTest::newRow("and noted in MP4") << mp4 << fansub << true << QList<int>{0, 1, 2} << left_besides(2, 0);
    // Of the three data streams only index 4 is kept in MP4 and MOV. Indices 3 and 5 go without a
    // note, hence left_besides(0, 0); in Matroska index 4 is counted as telemetry and not as data.
    const SourceFacts goPro{moving(0), sound(1), timecode, tagged(4, Type::Data, u"gpmd"_s),
                            tagged(5, Type::Data, u"fdsc"_s)};
    QTest::newRow("a GoPro's telemetry is kept in MP4, its own settings left out")
        << mp4 << goPro << true << QList<int>{0, 1, 4} << left_besides(0, 0);
    QTest::newRow("and in MOV") << mov << goPro << true << QList<int>{0, 1, 4} << left_besides(0, 0);
    QTest::newRow("the telemetry noted as such in Matroska")
        << mkv << goPro << true << QList<int>{0, 1} << left_besides(0, 0, 1);
    // A phone's own timed metadata, with the day, the place and the device kept as tags.
    const SourceFacts phone{moving(0), sound(1), tagged(2, Type::Data, u"mebx"_s), tagged(3, Type::Data, u"mebx"_s),
                            tagged(4, Type::Data, u"mett"_s)};
    // Each target gets both rows. The kept streams are 0 and 1 either way; the difference is that
    // data of no known kind sets mapped and is counted, while the phone's tags do neither.
    for (const auto &[name, target] : {std::pair{"MP4", mp4}, std::pair{"MOV", mov}, std::pair{"MKV", mkv}}) {
        QTest::addRow("a phone's timed metadata, into %s: no note", name)
            << target << phone << false << QList<int>{0, 1} << left(0, 0);
        QTest::addRow("data of no known kind, into %s: noted", name)
            << target << SourceFacts{moving(0), sound(1), tagged(2, Type::Data, u"abcd"_s)} << true << QList<int>{0, 1}
            << left_besides(0, 1);
    }
    StreamFacts chapters = tagged(1, Type::Data, u"text"_s);
    chapters.codec = u"bin_data"_s;
    QTest::newRow("the text track of kept chapters: no note")
        << mp4 << SourceFacts{moving(0), chapters, sound(2)} << false << QList<int>{0, 2} << left(0, 0);
    QTest::newRow("DVD navigation packets: no note")
        << mp4 << SourceFacts{stream(0, Type::Data, u"dvd_nav_packet"_s), moving(1, u"mpeg2video"_s), sound(2, u"mp2"_s)}
        << false << QList<int>{1, 2} << left(0, 0);
    // The lengths of 3.0 s and 2.0 s make index 0 the main picture. An encode keeps that one and
    // counts the other in videos; a copy keeps both.
    const SourceFacts angles{moving(0, u"hevc"_s, 3.0), moving(1, u"hevc"_s, 2.0), sound(2)};
    QTest::newRow("a second angle is noted in an encode")
        << mp4 << angles << true << QList<int>{0, 2} << left(0, 0, false, 1);
    QTest::newRow("and copied in a copy") << settings(u"mp4"_s, true) << angles << true << QList<int>{0, 1, 2}
                                          << left(0, 0);
    // Of the four subtitles the two text ones, 3 and 4, are kept; the two stored as pictures, 5
    // and 6, make the count of 2. AVI below drops all four.
    QTest::newRow("a film into MP4: every sound, the text subtitles")
        << mp4 << film << true << QList<int>{0, 1, 2, 3, 4} << left(0, 2);
    QTest::newRow("into MOV likewise") << mov << film << true << QList<int>{0, 1, 2, 3, 4} << left(0, 2);
    QTest::newRow("into Matroska: pictures too") << mkv << film << true << QList<int>{0, 1, 2, 3, 4, 5, 6}
                                                 << left(0, 0);
    QTest::newRow("into AVI: no subtitles") << avi << film << true << QList<int>{0, 1, 2} << left(0, 4);
    QTest::newRow("sound this ffmpeg cannot read is left out")
        << mp4 << SourceFacts{moving(0), sound(1), sound(2, QString())} << true << QList<int>{0, 1} << left(1, 0);
    // Neither video has the cover flag, so 0.04 s against 3.0 s has to settle it. The loser is
    // counted as a video left out, not as a cover.
    QTest::newRow("a still first, in Matroska: the moving one by its length")
        << mp4 << SourceFacts{moving(0, u"mjpeg"_s, 0.04), moving(1, u"h264"_s, 3.0), sound(2)} << true
        << QList<int>{1, 2} << left(0, 0, false, 1);
    // With both lengths unset, only the codec and the order tell the two pictures apart, and the
    // first must not win by its order.
    QTest::newRow("a still first, lengths unknown: not the image")
        << mp4 << SourceFacts{moving(0, u"mjpeg"_s), moving(1, u"h264"_s), sound(2)} << true << QList<int>{1, 2}
        << left(0, 0, false, 1);
    QTest::newRow("a sound file's cover, kept in MP4")
        << mp4 << SourceFacts{sound(0), cover(1)} << true << QList<int>{1, 0} << left(0, 0);
    QTest::newRow("and left out elsewhere")
        << mkv << SourceFacts{sound(0), cover(1)} << true << QList<int>{0} << left(0, 0, true);
    QTest::newRow("a cover MP4 cannot hold")
        << mp4 << SourceFacts{sound(0), cover(1, u"gif"_s)} << true << QList<int>{0} << left(0, 0, true);
    QTest::newRow("copy into Matroska keeps all") << settings(u"mkv"_s, true) << film << true
                                                   << QList<int>{0, 1, 2, 3, 4, 5, 6} << left(0, 0);
    QTest::newRow("copy of a plain file that fits: ffmpeg's own choice")
        << settings(u"avi"_s, true) << SourceFacts{moving(0, u"mpeg4"_s), sound(1, u"mp3"_s)} << false
        << QList<int>{0, 1} << left(0, 0);
}
// Puts the chosen streams into one list in a fixed order: picture, cover, further pictures,
// sounds, subtitles, data, attachments. The expected kept lists depend on this order, so changing
// it here means changing the rows.
void TestStreamChoice::choice()
{
    QFETCH(OutputSettings, settings);
    QFETCH(SourceFacts, source);
    const StreamChoice choice = choose_streams(source, settings);
    QList<int> kept;
    for (const StreamFacts *stream : {choice.video, choice.cover}) {
        if (stream)
            kept << stream->index;
    }
    for (const QList<const StreamFacts *> &list :
         {choice.moreVideo, choice.audio, choice.subtitles, choice.data, choice.attachments}) {
        for (const StreamFacts *stream : list)
            kept << stream->index;
    }
    QTEST(choice.mapped, "mapped");
    QTEST(kept, "kept");
    QTEST(choice.leftOut, "leftOut");
}

// Here each row is a copy, so the table asks two more things: which sounds must be encoded because
// the container does not hold them, and whether something stands in the way of copying the
// picture. An empty obstacle means nothing does.
void TestStreamChoice::copy_per_container_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<SourceFacts>("source");
    QTest::addColumn<QList<int>>("kept"); // stream indices, in the output's order
    QTest::addColumn<QList<int>>("encoded"); // the sounds encoded to AAC
    QTest::addColumn<LeftOut>("leftOut");
    QTest::addColumn<std::optional<CopyObstacle>>("obstacle");

    const std::optional<CopyObstacle> none;
    const QList<int> noSound;
    StreamFacts turned = moving(0);
    turned.turned = true;
    // A phone's trim: 221 frames at 30 a second, 4.1 s of them shown.
    StreamFacts trimmed = moving(0, u"h264"_s, 4.1);
    // 221 frames at 30 a second last about 7.4 s against the 4.1 s shown, so a good 3 s are
    // hidden.
    trimmed.frames = 221;
    trimmed.frameRate = 30;
    // 123 frames at 30 a second last exactly 4.1 s, so frames and length agree and no container
    // reports a lost trim.
    StreamFacts whole = trimmed;
    whole.frames = 123;
    // One frame a second, trimmed by one: 13 frames for 12 s, too few for the frames to
    // show it; its edit list does.
    StreamFacts slow = moving(0, u"h264"_s, 12);
    slow.frames = 13;
    slow.frameRate = 1;
    slow.hiddenLead = 1.0;
    // Two frames in 0.47 s beside 58 frames in 2.1 s. The row for a motion photo expects this one
    // to be dropped even in a copy, where a second angle would be kept.
    StreamFacts still = moving(1, u"hevc"_s, 0.47);
    still.frames = 2;
    StreamFacts motion = moving(0, u"hevc"_s, 2.1);
    motion.frames = 58;
    const SourceFacts camera{moving(0), sound(1, u"pcm_s16le"_s)};
    const SourceFacts film{moving(0), sound(1, u"flac"_s), sound(2), subtitle(3, u"subrip"_s),
                           subtitle(4, u"dvd_subtitle"_s), sound(5, QString())};

    for (const QString &fmt : {u"mp4"_s, u"mov"_s, u"mkv"_s, u"avi"_s}) {
        const QByteArray name = fmt.toUpper().toLatin1();
        // MP4 and MOV are expected to carry a turn and a trim through a copy. The same sources
        // going to MKV or AVI must report what would be lost, yet keep the same streams.
        const bool quickTime = fmt == "mp4"_L1 || fmt == "mov"_L1;
        QTest::addRow("%s: a turned picture", name.constData())
            << fmt << SourceFacts{turned, sound(1)} << QList<int>{0, 1} << noSound << left(0, 0)
            << (quickTime ? none : std::optional(CopyObstacle::TurnLost));
        QTest::addRow("%s: a trimmed clip", name.constData())
            << fmt << SourceFacts{trimmed, sound(1)} << QList<int>{0, 1} << noSound << left(0, 0)
            << (quickTime ? none : std::optional(CopyObstacle::TrimLost));
        QTest::addRow("%s: a trimmed clip of one frame a second", name.constData())
            << fmt << SourceFacts{slow, sound(1)} << QList<int>{0, 1} << noSound << left(0, 0)
            << (quickTime ? none : std::optional(CopyObstacle::TrimLost));
        QTest::addRow("%s: a whole clip", name.constData())
            << fmt << SourceFacts{whole, sound(1)} << QList<int>{0, 1} << noSound << left(0, 0) << none;
    }
    // The obstacle is a report only: the picture that does not fit is still the chosen one and
    // stays in kept.
    QTest::newRow("MP4: an H.263 picture is not held")
        << u"mp4"_s << SourceFacts{moving(0, u"h263"_s), sound(1)} << QList<int>{0, 1} << noSound << left(0, 0)
        << std::optional(CopyObstacle::PictureNotHeld);
    QTest::newRow("MKV: nor a RealVideo one")
        << u"mkv"_s << SourceFacts{moving(0, u"rv10"_s), sound(1, u"ac3"_s)} << QList<int>{0, 1} << noSound
        << left(0, 0) << std::optional(CopyObstacle::PictureNotHeld);
    QTest::newRow("MOV: nor VP8") << u"mov"_s << SourceFacts{moving(0, u"vp8"_s), sound(1, u"vorbis"_s)}
                                  << QList<int>{0, 1} << noSound << left(0, 0)
                                  << std::optional(CopyObstacle::PictureNotHeld);
    // An encoded sound is still a kept one, so index 1 stands in both lists.
    QTest::newRow("MP4: a camera's PCM is encoded")
        << u"mp4"_s << camera << QList<int>{0, 1} << QList<int>{1} << left(0, 0) << none;
    QTest::newRow("MOV: and held as it is") << u"mov"_s << camera << QList<int>{0, 1} << noSound << left(0, 0) << none;
    QTest::newRow("AVI: big-endian PCM is encoded")
        << u"avi"_s << SourceFacts{moving(0, u"mjpeg"_s), sound(1, u"pcm_s16be"_s)} << QList<int>{0, 1}
        << QList<int>{1} << left(0, 0) << none;
    QTest::newRow("MOV: Opus alone is encoded") << u"mov"_s << SourceFacts{sound(0, u"opus"_s)} << QList<int>{0}
                                                << QList<int>{0} << left(0, 0) << none;
    // Index 1 is encoded, 2 and 3 are kept, 4 is left out as a picture subtitle and 5 for its
    // empty codec, which gives left(1, 1). Matroska below holds 1 and 4 as they are but still
    // leaves 5 out.
    QTest::newRow("MP4: a film's FLAC encoded, its picture subtitles and unreadable sound noted")
        << u"mp4"_s << film << QList<int>{0, 1, 2, 3} << QList<int>{1} << left(1, 1) << none;
    QTest::newRow("MKV: all of it held") << u"mkv"_s << film << QList<int>{0, 1, 2, 3, 4} << noSound << left(1, 0)
                                         << none;
    QTest::newRow("MP4: a motion photo's stills are left out")
        << u"mp4"_s << SourceFacts{motion, still, sound(2)} << QList<int>{0, 2} << noSound << left(0, 0, false, 1)
        << none;
    // The container is checked for the second picture too. As the main picture, h264, fits, the
    // misfit is dropped and counted rather than reported as an obstacle.
    QTest::newRow("MP4: a second angle that MP4 cannot hold is noted")
        << u"mp4"_s << SourceFacts{moving(0, u"h264"_s, 3.0), moving(1, u"wmv3"_s, 2.0), sound(2)}
        << QList<int>{0, 2} << noSound << left(0, 0, false, 1) << none;
}

// Works like choice() but on copies only. Cover, data and attachments are not collected, so a row
// with such a stream would not show it in kept.
void TestStreamChoice::copy_per_container()
{
    QFETCH(QString, fmt);
    QFETCH(SourceFacts, source);
    QFETCH(QList<int>, encoded);
    const StreamChoice choice = choose_streams(source, settings(fmt, true));
    QList<int> kept;
    if (choice.video)
        kept << choice.video->index;
    for (const QList<const StreamFacts *> &list : {choice.moreVideo, choice.audio, choice.subtitles}) {
        for (const StreamFacts *stream : list)
            kept << stream->index;
    }
    QList<int> encodedIndices;
    for (const StreamFacts *stream : choice.encodedAudio)
        encodedIndices << stream->index;
    QTEST(kept, "kept");
    QCOMPARE(encodedIndices, encoded);
    QTEST(choice.leftOut, "leftOut");
    QTEST(choice.obstacle, "obstacle");
}

QTEST_GUILESS_MAIN(TestStreamChoice)
#include "tst_stream_choice.moc"
