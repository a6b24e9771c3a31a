/*
 * Checks ebml_element_at() and matroska_facts() against Matroska bytes built by hand. The helpers
 * nest: element() puts an id and a size before its data, and info(), track() and duration_tag()
 * join such elements into the parts of a MatroskaHead. The two test functions read their rows from
 * the matching data functions, and a row that expects no result ends once its absence is
 * confirmed.
 */
#include "media/matroska_elements.h"

#include <QTest>
#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Writes the id in big-endian order and drops the leading zero bytes, so 0x4489 becomes 44 89. An
// EBML id carries its length marker in its first byte, which is therefore never zero. The id must
// not be 0, or the loop would run out of bytes.
QByteArray id_bytes(quint32 id)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(id, bytes.data());
    while (bytes.front() == '\0')
        bytes.remove(0, 1);
    return bytes;
}

// An element with its size in one byte where it fits, else in eight, as ffmpeg writes both.
QByteArray element(quint32 id, const QByteArray &data)
{
    QByteArray size(8, '\0');
    // 127 is left out because 0x80 | 0x7f is 0xFF, which means an unknown size. Eight bytes of
    // data give 0x88.
    if (data.size() < 0x7f) {
        size = QByteArray(1, char(0x80 | data.size()));
    } else {
        qToBigEndian(quint64(data.size()), size.data());
        // The marker for an eight-byte size takes the whole first byte, leaving 56 bits for the
        // number: 127 becomes 01 00 00 00 00 00 00 7F.
        size[0] = char(0x01);
    }
    return id_bytes(id) + size + data;
}

// Always eight bytes, leading zeros included, so the parser must take small numbers in a wide
// field.
QByteArray unsigned_data(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray double_data(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return unsigned_data(bits);
}

// Four bytes instead of eight; only the element's size tells a reader which floating-point width
// it holds.
QByteArray float_data(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(4, '\0');
    qToBigEndian(bits, bytes.data());
    return bytes;
}

// Builds the contents of the info part without a header around them. A null duration or an absent
// scale leaves that element out altogether, which differs from writing a zero.
QByteArray info(const QByteArray &duration, std::optional<quint64> scale = std::nullopt)
{
    QByteArray data = element(0x4D80, "Lavf59.27.100");
    if (scale)
        data += element(0x2AD7B1, unsigned_data(*scale));
    if (!duration.isNull())
        data += element(0x4489, duration);
    return data;
}

// The track number is 1 for each track, so only the uid can tie a track to its tag.
QByteArray track(quint64 type, quint64 uid)
{
    return element(0xAE, element(0xD7, unsigned_data(1)) + element(0x73C5, unsigned_data(uid))
                             + element(0x86, "V_MPEG4/ISO/AVC") + element(0x83, unsigned_data(type)));
}

// A tag that targets `uids` and gives the length as ffmpeg leaves it: padded with zeros
// to the room it kept for it.
QByteArray duration_tag(const QList<quint64> &uids, const QByteArray &length)
{
    QByteArray targets;
    for (const quint64 uid : uids)
        targets += element(0x63C5, unsigned_data(uid));
    // The ENCODER entry comes first, so a reader has to match the name and not simply take the
    // first string.
    return element(0x7373, element(0x63C0, targets) + element(0x67C8, element(0x45A3, "ENCODER") + element(0x4487, "Lavc"))
                               + element(0x67C8, element(0x45A3, "DURATION") + element(0x4487, length + QByteArray(2, '\0'))));
}

} // namespace

Q_DECLARE_METATYPE(MatroskaHead)

// Matroska's elements as ffmpeg writes them, and as they are cut short or left out.
class TestMatroskaElements : public QObject
{
    Q_OBJECT

private slots:
    void element_headers_data();
    void element_headers();
    void facts_data();
    void facts();
};

// Byte counts are passed explicitly because several rows contain zero bytes, at which a plain C
// string would end. Where read is false the remaining columns are placeholders that are not
// compared.
void TestMatroskaElements::element_headers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<qint64>("headerSize");
    QTest::addColumn<qint64>("size"); // -1: unknown
    QTest::newRow("one-byte id and size") << QByteArray("\xEC\x81\x00", 3) << true << 0xECu << 2LL << 1LL;
    QTest::newRow("segment, eight-byte size") << QByteArray("\x18\x53\x80\x67\x01\x00\x00\x00\x00\x01\xEC\xC5", 12)
                                              << true << 0x18538067u << 12LL << 0x1ECC5LL;
    // The size bytes 40 08 lose their marker bit 0x4000 and leave 8; two id bytes and two size
    // bytes make a header of 4.
    QTest::newRow("two-byte size") << QByteArray("\x44\x89\x40\x08", 4) << true << 0x4489u << 4LL << 8LL;
    QTest::newRow("unknown size, eight bytes") << QByteArray("\x1F\x43\xB6\x75\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12)
                                               << true << 0x1F43B675u << 12LL << -1LL;
    QTest::newRow("unknown size, one byte") << QByteArray("\xA3\xFF", 2) << true << 0xA3u << 2LL << -1LL;
    QTest::newRow("size cut short") << QByteArray("\x18\x53\x80\x67\x01\x00", 6) << false << 0u << 0LL << 0LL;
    QTest::newRow("id alone") << QByteArray("\xEC", 1) << false << 0u << 0LL << 0LL;
    // The first set bit of 0x08 is the fifth, which announces a five-byte id.
    QTest::newRow("id longer than four bytes") << QByteArray("\x08\x00\x00\x00\x00\x81", 6) << false << 0u << 0LL << 0LL;
    QTest::newRow("size of no length") << QByteArray("\xEC\x00", 2) << false << 0u << 0LL << 0LL;
    QTest::newRow("nothing") << QByteArray() << false << 0u << 0LL << 0LL;
}

void TestMatroskaElements::element_headers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    const std::optional<EbmlElement> element = ebml_element_at(bytes);
    // Compared before anything is dereferenced, since a mismatch leaves the function here.
    QCOMPARE(element.has_value(), read);
    if (!read)
        return;
    QTEST(element->id, "id");
    QTEST(element->headerSize, "headerSize");
    QTEST(element->size.value_or(-1), "size");
}

void TestMatroskaElements::facts_data()
{
    QTest::addColumn<MatroskaHead>("head");
    QTest::addColumn<bool>("told");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QList<int>>("types"); // StreamFacts::Type, in track order
    QTest::addColumn<QList<double>>("lengths");
    const int video = int(StreamFacts::Type::Video);
    const int audio = int(StreamFacts::Type::Audio);
    const int subtitle = int(StreamFacts::Type::Subtitle);
    const QByteArray tracks = track(1, 11) + track(2, 22);
    const QByteArray tags = duration_tag({11}, "00:00:03.023000000") + duration_tag({22}, "00:00:02.523000000");

    // 3023 ticks of 1000000 ns are 3.023 s. The audio track's shorter length comes from its own
    // tag.
    QTest::newRow("as ffmpeg writes it") << MatroskaHead{info(double_data(3023), 1000000), tracks, {tags}} << true << 3.023
                                         << QList<int>{video, audio} << QList<double>{3.023, 2.523};
    // With no scale written, a tick is Matroska's default of 1000000 ns, so 90000 ticks are 90 s.
    // The second tag has a short fraction: 00:01:29.5 is 89.5 s.
    QTest::newRow("default scale, four-byte duration, tags in two lists")
        << MatroskaHead{info(float_data(90000)), track(1, 11) + track(0x11, 33),
                        {duration_tag({11}, "00:01:30.000000000"), duration_tag({33}, "00:01:29.5")}}
        << true << 90.0 << QList<int>{video, subtitle} << QList<double>{90.0, 89.5};
    // 302300 ticks of 10000 ns give the same 3.023 s, which fails if the scale is ignored.
    QTest::newRow("a scale of its own") << MatroskaHead{info(double_data(302300), 10000), tracks, {tags}} << true << 3.023
                                        << QList<int>{video, audio} << QList<double>{3.023, 2.523};
    QTest::newRow("no duration") << MatroskaHead{info({}), tracks, {tags}} << false << 0.0 << QList<int>{}
                                 << QList<double>{};
    QTest::newRow("a scale of zero") << MatroskaHead{info(double_data(3023), 0), tracks, {tags}} << false << 0.0
                                     << QList<int>{} << QList<double>{};
    // One track lacking a length withholds the whole result, not just that stream's duration.
    QTest::newRow("a track without its length")
        << MatroskaHead{info(double_data(3023)), tracks, {duration_tag({11}, "00:00:03.023000000")}} << false << 0.0
        << QList<int>{} << QList<double>{};
    QTest::newRow("a length for two tracks at once")
        << MatroskaHead{info(double_data(3023)), tracks, {duration_tag({11, 22}, "00:00:03.023000000")}} << false
        << 0.0 << QList<int>{} << QList<double>{};
    QTest::newRow("no tracks") << MatroskaHead{info(double_data(3023)), {}, {tags}} << false << 0.0 << QList<int>{}
                               << QList<double>{};
    // The last element still declares eight bytes but only five remain.
    QTest::newRow("tracks cut short") << MatroskaHead{info(double_data(3023)), tracks.chopped(3), {tags}} << false << 0.0
                                      << QList<int>{} << QList<double>{};
    // Only a padding zero is lost and the time text stays whole, yet the declared sizes now run
    // past the end, so nothing may be told.
    QTest::newRow("tags cut short") << MatroskaHead{info(double_data(3023)), tracks, {tags.chopped(1)}} << false << 0.0
                                    << QList<int>{} << QList<double>{};
}

void TestMatroskaElements::facts()
{
    QFETCH(MatroskaHead, head);
    QFETCH(bool, told);
    QFETCH(QList<int>, types);
    QFETCH(QList<double>, lengths);
    const std::optional<ProbeResult> facts = matroska_facts(head);
    QCOMPARE(facts.has_value(), told);
    if (!told)
        return;
    QTEST(*facts->duration, "duration");
    // Guards the indexing below against a shorter list of streams.
    QCOMPARE(facts->streams.size(), types.size());
    for (qsizetype i = 0; i < types.size(); ++i) {
        // Stream indexes count from 0 in track order, independent of track number and uid.
        QCOMPARE(facts->streams[i].index, int(i));
        QCOMPARE(int(facts->streams[i].type), types[i]);
        // A missing duration becomes -1, which matches no expected length and so fails the
        // comparison.
        QCOMPARE(facts->streams[i].duration.value_or(-1), lengths[i]);
    }
}

QTEST_GUILESS_MAIN(TestMatroskaElements)
#include "tst_matroska_elements.moc"
