/*
 * Builds MP4 boxes byte by byte in memory and checks what the reader makes of them: whether a file
 * holds media data, what its movie box tells of duration, tracks and their lengths, how far into a
 * picture its edit list starts, and how a brand is dropped from the file type box. The helpers
 * nest, with `box` wrapping the payloads that the others assemble, so sizes stay consistent unless
 * a row declares a different one on purpose. No media is decoded and no file is opened here.
 */
#include "media/mp4_boxes.h"

#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// Puts a big-endian 32-bit size, which counts its own 8-byte header, and a four-letter type before
// the payload. `declared` writes another size instead: 0 means that the box runs to the end of the
// file, 1 that a 64-bit size follows the type.
QByteArray box(const char *type, const QByteArray &payload, std::optional<quint32> declared = std::nullopt)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(declared.value_or(quint32(8 + payload.size())), bytes.data());
    return bytes + QByteArray(type, 4) + payload;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The version 0 layout: version and flags, creation time, modification time, time scale and
// duration, each 32 bits. The length in seconds is duration / scale, so 2500 at a scale of 1000 is
// 2.5 s.
QByteArray movie_header(quint32 scale, quint32 duration)
{
    return box("mvhd", be32(0) + be32(1) + be32(2) + be32(scale) + be32(duration) + QByteArray(80, '\0'));
}

// A track of the handler's kind; its media header tells no length unless given a scale.
QByteArray track(const char *handler, quint32 scale = 0, quint32 duration = 0)
{
    const QByteArray hdlr = box("hdlr", be32(0) + be32(0) + QByteArray(handler, 4) + QByteArray(12, '\0') + "Handler");
    const QByteArray mdhd = box("mdhd", be32(0) + be32(1) + be32(2) + be32(scale) + be32(duration) + be32(0));
    return box("trak", box("tkhd", QByteArray(84, '\0')) + box("mdia", mdhd + hdlr));
}

QByteArray be64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A picture track at `scale` units a second whose edit list starts it at each of
// `starts` in turn (-1: a pause), written in 64 bits when `wide`; its first sample
// composed `firstOffset` units after it is decoded, where that is given.
QByteArray edited_track(quint32 scale, const QList<qint64> &starts, std::optional<qint32> firstOffset, bool wide = false)
{
    QByteArray entries;
    // An entry holds the segment's length, its start in the media and a rate of 1.0 in 16.16 fixed
    // point. The casts turn -1 into all one bits in either width, which marks an empty edit.
    for (const qint64 start : starts)
        entries += wide ? be64(scale) + be64(quint64(start)) + be32(0x10000) : be32(scale) + be32(quint32(start)) + be32(0x10000);
    // The version is the top byte of the first word, so 0x01000000 announces 64-bit entries.
    const QByteArray edits = box("edts", box("elst", be32(wide ? 0x01000000 : 0) + be32(quint32(starts.size())) + entries));
    const QByteArray ctts = firstOffset ? box("ctts", be32(0) + be32(1) + be32(1) + be32(quint32(*firstOffset))) : QByteArray();
    const QByteArray hdlr = box("hdlr", be32(0) + be32(0) + QByteArray("vide", 4) + QByteArray(12, '\0') + "Handler");
    const QByteArray mdhd = box("mdhd", be32(0) + be32(1) + be32(2) + be32(scale) + be32(13 * scale) + be32(0));
    const QByteArray minf = box("minf", box("stbl", ctts));
    return box("trak", box("tkhd", QByteArray(84, '\0')) + edits + box("mdia", mdhd + hdlr + minf));
}

// The explicit length of 24 keeps the zero bytes inside the literal. With its header the box is 32
// bytes long, and the last brand, mp41, starts at byte 28.
const QByteArray FileType = box("ftyp", QByteArray("isom\0\0\x02\0isomiso2avc1mp41", 24));

} // namespace

class TestMp4Boxes : public QObject
{
    Q_OBJECT

private slots:
    void holds_no_media_data();
    void holds_no_media();
    void dolby_brand_dropped();
    void movie_facts_data();
    void movie_facts();
    void track_lengths();
    void hidden_leads_data();
    void hidden_leads();
};

void TestMp4Boxes::holds_no_media_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("noMedia");
    const QByteArray open = FileType + box("free", {}) + box("mdat", {}, 0);
    QTest::newRow("stopped before the first sample") << open << true;
    QTest::newRow("stopped after a sample") << open + "sample" << false;
    QTest::newRow("finished, media box sized") << FileType + box("moov", "tracks") + box("mdat", "samples") << false;
    QTest::newRow("a sized media box without data") << FileType + box("mdat", {}) << true;
    // A size of 1 moves the real size into the 8 bytes after the type. The 16 written there covers
    // just the header and that field, so no data is left.
    QByteArray large = box("mdat", {}, 1);
    large += QByteArray(8, '\0');
    qToBigEndian<quint64>(16, large.data() + 8);
    QTest::newRow("a 64-bit sized media box without data") << FileType + large << true;
    QTest::newRow("no media box at all") << FileType + box("moov", "tracks") << true;
    // The moov box declares 14 bytes and only 10 are there. A layout that cannot be followed
    // answers false, as media cannot be ruled out.
    QTest::newRow("a box cut short") << FileType + box("moov", "tracks").left(10) << false;
    QTest::newRow("a box smaller than its header") << FileType + box("free", {}, 4) << false;
    QTest::newRow("not an MP4") << QByteArray("some bytes") << false;
}

void TestMp4Boxes::holds_no_media()
{
    QFETCH(QByteArray, file);
    QTEST(mp4_holds_no_media(file, file.size()), "noMedia");
    // What was not read cannot be told.
    QVERIFY(!mp4_holds_no_media(file.left(20), file.size() + Mp4HeadSize));
}

void TestMp4Boxes::dolby_brand_dropped()
{
    QByteArray dolby = FileType;
    dolby.replace("mp41", "dby1");
    // The brand isom takes the place of the dropped one, so the box keeps its length and the bytes
    // after it keep their offsets.
    QCOMPARE(with_compatible_brand_dropped(dolby + "more", "dby1"), FileType.left(28) + "isom" + "more");
    QCOMPARE(with_compatible_brand_dropped(FileType, "dby1"), FileType);
    // Bytes past the file type box are never touched.
    const QByteArray after = FileType + box("free", "dby1");
    QCOMPARE(with_compatible_brand_dropped(after, "dby1"), after);
    QCOMPARE(with_compatible_brand_dropped("dby1", "dby1"), QByteArray("dby1"));
}

void TestMp4Boxes::movie_facts_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<double>("duration"); // negative: unreadable
    QTest::addColumn<QList<StreamFacts::Type>>("types");
    using Type = StreamFacts::Type;
    const QByteArray tracks = track("vide") + track("soun") + track("sbtl") + track("tmcd");
    const QList<Type> kinds{Type::Video, Type::Audio, Type::Subtitle, Type::Other};
    QTest::newRow("picture, sound, subtitles, time code")
        << box("moov", movie_header(1000, 2500) + tracks + box("udta", "tags")) << 2.5 << kinds;
    // Version 1 widens the times and the duration to 64 bits: 4 + 8 + 8 bytes come before the
    // scale, and 270000 / 90000 gives 3 s.
    QByteArray wide = box("mvhd", QByteArray(1, '\1') + QByteArray(19, '\0') + be32(90000) + be32(0) + be32(270000)
                                      + QByteArray(80, '\0'));
    QTest::newRow("64-bit movie header") << box("moov", wide + track("vide")) << 3.0 << QList<Type>{Type::Video};
    QTest::newRow("no tracks") << box("moov", movie_header(600, 600)) << 1.0 << QList<Type>{};
    QTest::newRow("cut short") << box("moov", movie_header(1000, 2500) + tracks).chopped(1) << -1.0 << QList<Type>{};
    QTest::newRow("no movie header") << box("moov", tracks) << -1.0 << QList<Type>{};
    // A zero scale in the movie header makes the whole box unreadable, while a zero scale in a
    // track only leaves that track's own length unknown.
    QTest::newRow("no time scale") << box("moov", movie_header(0, 2500) + tracks) << -1.0 << QList<Type>{};
    QTest::newRow("a track without its handler")
        << box("moov", movie_header(1000, 2500) + box("trak", box("mdia", {}))) << -1.0 << QList<Type>{};
    QTest::newRow("another box") << box("free", movie_header(1000, 2500)) << -1.0 << QList<Type>{};
}

void TestMp4Boxes::movie_facts()
{
    QFETCH(QByteArray, movie);
    QFETCH(double, duration);
    QFETCH(QList<StreamFacts::Type>, types);
    const std::optional<ProbeResult> facts = mp4_movie_facts(movie);
    QCOMPARE(facts.has_value(), duration >= 0);
    if (!facts)
        return;
    QCOMPARE(facts->duration, duration);
    QList<StreamFacts::Type> found;
    for (const StreamFacts &stream : facts->streams)
        found << stream.type;
    QCOMPARE(found, types);
}

void TestMp4Boxes::track_lengths()
{
    // A picture of ten seconds beside a sound cut short.
    const std::optional<ProbeResult> facts =
        mp4_movie_facts(box("moov", movie_header(1000, 10000) + track("vide", 25, 250) + track("soun", 44100, 315315)
                                        + track("sbtl")));
    QVERIFY(facts);
    QCOMPARE(facts->streams.size(), 3);
    QCOMPARE(facts->streams[0].duration, std::optional<double>(10.0));
    // 315315 / 44100 is 7.15 s: the track's own scale and duration count, not the 10 s of the
    // movie header.
    QCOMPARE(facts->streams[1].duration, std::optional<double>(7.15));
    QCOMPARE(facts->streams[2].duration, std::nullopt);
}

// The expected lead is the start of the first edit that is not a pause, less the first frame's
// composition offset, divided by the scale and held at zero or above. So (3 - 2) / 1 and (135000 -
// 45000) / 90000 both give 1 s, while 0 - 2 gives 0. Without an edit list there is no value at
// all, which differs from a lead of zero.
void TestMp4Boxes::hidden_leads_data()
{
    QTest::addColumn<QByteArray>("track");
    QTest::addColumn<std::optional<double>>("lead");
    QTest::newRow("no edit list") << track("vide", 25, 250) << std::optional<double>();
    // ffmpeg starts a picture of reordered frames where its first frame is shown.
    QTest::newRow("reordered frames, whole") << edited_track(1, {2}, 2) << std::optional(0.0);
    QTest::newRow("one frame a second, trimmed by one") << edited_track(1, {3}, 2) << std::optional(1.0);
    QTest::newRow("in order, trimmed") << edited_track(30, {10}, std::nullopt) << std::optional(10.0 / 30);
    QTest::newRow("after a pause") << edited_track(1000, {-1, 500}, std::nullopt) << std::optional(0.5);
    QTest::newRow("64-bit entries") << edited_track(90000, {135000}, 45000, true) << std::optional(1.0);
    QTest::newRow("a start before the first frame") << edited_track(1, {0}, 2) << std::optional(0.0);
}

void TestMp4Boxes::hidden_leads()
{
    // This local variable hides the `track` helper within the function.
    QFETCH(QByteArray, track);
    const std::optional<ProbeResult> facts = mp4_movie_facts(box("moov", movie_header(1000, 13000) + track));
    QVERIFY(facts);
    QCOMPARE(facts->streams.size(), 1);
    QTEST(facts->streams[0].hiddenLead, "lead");
}

QTEST_GUILESS_MAIN(TestMp4Boxes)
#include "tst_mp4_boxes.moc"
