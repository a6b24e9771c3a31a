/*
 * Checks two functions that read MP4 boxes from bytes in memory: one tells whether a file holds no
 * media data, the other takes a brand out of the file type box. The inputs are put together by
 * box(), which can also declare a false size to imitate special or broken files.
 */
#include "run/mp4_boxes.h"

#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The size counts the 8 bytes of header, so an empty box declares 8. `declared` replaces it: 0 for
// a box that runs to the end of the file, 1 for a 64-bit size that follows.
QByteArray box(const char *type, const QByteArray &payload, std::optional<quint32> declared = std::nullopt)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(declared.value_or(quint32(8 + payload.size())), bytes.data());
    return bytes + QByteArray(type, 4) + payload;
}

// The length is given because the text holds zero bytes, where a plain C string would end. With
// its header the box takes 32 bytes.
const QByteArray FileType = box("ftyp", QByteArray("isom\0\0\x02\0isomiso2avc1mp41", 24));

} // namespace

class TestMp4Boxes : public QObject
{
    Q_OBJECT

private slots:
    void holds_no_media_data();
    void holds_no_media();
    void dolby_brand_dropped();
};

void TestMp4Boxes::holds_no_media_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("noMedia");
    const QByteArray open = FileType + box("free", {}) + box("mdat", {}, 0);
    QTest::newRow("stopped before the first sample") << open << true;
    // The media box has size 0 and so reaches to the end of the file: any byte added after it is
    // media.
    QTest::newRow("stopped after a sample") << open + "sample" << false;
    QTest::newRow("finished, media box sized") << FileType + box("moov", "tracks") + box("mdat", "samples") << false;
    QTest::newRow("a sized media box without data") << FileType + box("mdat", {}) << true;
    QByteArray large = box("mdat", {}, 1);
    large += QByteArray(8, '\0');
    // The 64-bit size counts the whole header of 16 bytes, so 16 means no data.
    qToBigEndian<quint64>(16, large.data() + 8);
    QTest::newRow("a 64-bit sized media box without data") << FileType + large << true;
    QTest::newRow("no media box at all") << FileType + box("moov", "tracks") << true;
    // When the boxes cannot be followed to the end, the answer is false: emptiness is claimed only
    // where it can be shown. The rows below rest on the same rule.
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
    // The dropped brand sits in the last 4 of the 32 bytes. Its place is filled with isom, so the
    // box keeps its size and what follows does not move.
    QCOMPARE(with_compatible_brand_dropped(dolby + "more", "dby1"), FileType.left(28) + "isom" + "more");
    QCOMPARE(with_compatible_brand_dropped(FileType, "dby1"), FileType);
    // Bytes past the file type box are never touched.
    const QByteArray after = FileType + box("free", "dby1");
    QCOMPARE(with_compatible_brand_dropped(after, "dby1"), after);
    // The bare name without a file type box around it comes back unchanged.
    QCOMPARE(with_compatible_brand_dropped("dby1", "dby1"), QByteArray("dby1"));
}

QTEST_GUILESS_MAIN(TestMp4Boxes)
#include "tst_mp4_boxes.moc"
