#include "fake_tools.h"
#include "platform/file_times.h"
#include "media_clips.h"
#include "probe_wait.h"
#include "real_batch.h"
#include "run/transcode_run.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

// The day, the place and the device of real clips, through the real ffmpeg.
class TestDatesReal : public QObject
{
    Q_OBJECT

private slots:
    void dates_and_places_are_kept_data();
    void dates_and_places_are_kept();
    void dates_a_container_cannot_hold_are_left_out_data();
    void dates_a_container_cannot_hold_are_left_out();
};

namespace {

// A file's container tags by their lower-case keys, as MP4 and Matroska spell them.
QMap<QString, QString> format_tags(const QString &path)
{
    QMap<QString, QString> tags;
    const QJsonObject found =
        probe_entries(path, u"format_tags"_s).value("format"_L1).toObject().value("tags"_L1).toObject();
    for (auto it = found.begin(); it != found.end(); ++it)
        tags.insert(it.key().toLower(), it.value().toString());
    return tags;
}

QDateTime creation_time(const QMap<QString, QString> &tags)
{
    return QDateTime::fromString(tags.value(u"creation_time"_s), Qt::ISODateWithMs);
}

// A camera's AVI, dated as such cameras date them: a wall-clock time without a zone, in
// an IDIT chunk laid over the start of the padding ffmpeg leaves in the header. A clock
// never set writes zeros.
bool make_camera_avi(const QString &path, const QByteArray &date = QByteArray("THU OCT 27 10:01:24 2005\n", 26))
{
    if (!make_clip(path, 320, 240, 1.0, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}))
        return false;
    QByteArray bytes = read_bytes(path);
    const qsizetype junk = bytes.indexOf("JUNK");
    const auto le32 = [](quint32 value) {
        QByteArray field(4, '\0');
        qToLittleEndian(value, field.data());
        return field;
    };
    if (junk < 0)
        return false;
    const quint32 padding = qFromLittleEndian<quint32>(bytes.constData() + junk + 4);
    if (padding < quint32(date.size()) + 8)
        return false;
    const QByteArray chunks = "IDIT" + le32(quint32(date.size())) + date + "JUNK" + le32(padding - date.size() - 8);
    bytes.replace(junk, chunks.size(), chunks);
    return write_bytes(path, bytes);
}


} // namespace

void TestDatesReal::dates_and_places_are_kept_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<QString>("extension");
    CustomOptions mkv;
    mkv.container = Container::Mkv;
    CustomOptions copy;
    copy.container = Container::Mov;
    copy.keep_codec = true;
    QTest::newRow("short, mp4") << PresetChoice{PresetKey::Short, std::nullopt} << u"mp4"_s;
    QTest::newRow("custom, mkv") << PresetChoice{PresetKey::Custom, mkv} << u"mkv"_s;
    QTest::newRow("stream copy, mov") << PresetChoice{PresetKey::Custom, copy} << u"mov"_s;
}

void TestDatesReal::dates_and_places_are_kept()
{
    QFETCH(PresetChoice, choice);
    QFETCH(QString, extension);
    QTemporaryDir dir;
    // An iPhone's clip, with its date, place and device; an Android phone's clip with its
    // place but no date inside, whose file was last written long ago; and a real
    // iPhone's clip where the corpus is.
    const QString tagged = dir.filePath(u"tagged.mov"_s);
    QVERIFY(make_clip(tagged, 320, 240, 1.0,
                      {u"-metadata"_s, u"creation_time=2019-07-24T08:25:57Z"_s, u"-metadata"_s,
                       u"com.apple.quicktime.location.ISO6709=+32.0929+034.8620+028.516/"_s, u"-metadata"_s,
                       u"com.apple.quicktime.make=Apple"_s, u"-metadata"_s, u"com.apple.quicktime.model=iPhone 6"_s,
                       u"-metadata"_s, u"com.apple.quicktime.creationdate=2019-07-24T11:25:57+0300"_s, u"-movflags"_s,
                       u"use_metadata_tags"_s}));
    const QString undated = dir.filePath(u"undated.mp4"_s);
    QVERIFY(make_clip(undated, 320, 240, 1.0, {u"-metadata"_s, u"location=+32.0929+034.8620/"_s}));
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile file(undated);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    QVERIFY(format_tags(undated).contains(u"location"_s));
    // A camera's clock knows no zone: its time is the hour it showed where the video was
    // shot, and the output shows that hour on this machine, as ffmpeg takes such a time
    // as local. A zone far from UTC makes a shift show; the Windows leg keeps the
    // system's zone.
#ifndef Q_OS_WIN
    qputenv("TZ", "CST-8");
#endif
    const QString camera = dir.filePath(u"camera.avi"_s);
    QVERIFY(make_camera_avi(camera));
    QCOMPARE(format_tags(camera).value(u"creation_time"_s), u"2005-10-27 10:01:24"_s);
    QStringList sources{tagged, undated, camera};
    if (const QString iphone = corpus_file(u"iphone6-h264-rotated-gps.mov"_s); !iphone.isEmpty())
        sources << iphone;

    const PlanInputs inputs = probed_inputs(sources, RunRequest{choice, dir.filePath(u"out"_s), false});
    QVERIFY(inputs.items[1].facts().format.creationTime.isEmpty());
    const BatchResult result = run_batch(sources, inputs.request);
    // The iPhone's own timed metadata goes without a word: its day, place and device are
    // kept as the file's tags.
    QStringList expected(int(sources.size()), u"完成"_s);
    QStringList messages = result.messages;
    messages.sort();
    expected.sort();
    QCOMPARE(messages, expected);

    for (int i = 0; i < sources.size(); ++i) {
        const QString output = result.outputs[i];
        QVERIFY2(output.endsWith(extension), qPrintable(output));
        const QMap<QString, QString> before = format_tags(sources[i]);
        const QMap<QString, QString> after = format_tags(output);
        const QDateTime expected = i == 1 ? longAgo : creation_time(before);
        QVERIFY(expected.isValid());
        QCOMPARE(creation_time(after), expected);
        if (sources[i] == camera)
            QCOMPARE(creation_time(after).toLocalTime().toString(Qt::ISODate), u"2005-10-27T10:01:24"_s);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key().startsWith("com.apple.quicktime."_L1) || it.key() == "location"_L1)
                QCOMPARE(after.value(it.key()), it.value());
        }
        // Sorted by date, the output stands beside its source.
        QCOMPARE(QFileInfo(output).lastModified().toUTC(), QFileInfo(sources[i]).lastModified().toUTC());
    }
}

void TestDatesReal::dates_a_container_cannot_hold_are_left_out_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<bool>("quickTime");
    CustomOptions mkv;
    mkv.container = Container::Mkv;
    QTest::newRow("short, mp4") << PresetChoice{PresetKey::Short, std::nullopt} << true;
    QTest::newRow("custom, mkv") << PresetChoice{PresetKey::Custom, mkv} << false;
}

void TestDatesReal::dates_a_container_cannot_hold_are_left_out()
{
    QFETCH(PresetChoice, choice);
    QFETCH(bool, quickTime);
    QTemporaryDir dir;
    const auto utc = [](int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC); };
    const auto date_file = [](const QString &path, const QDateTime &time) {
        QFile file(path);
        return file.open(QIODevice::Append) && file.setFileTime(time, QFileDevice::FileModificationTime);
    };
    // A camera whose clock was never set; a clip dated 2100 inside; clips undated inside
    // whose files were written in 1965 and at the first second of 1970.
    const QString zeroed = dir.filePath(u"zeroed.avi"_s);
    QVERIFY(make_camera_avi(zeroed, QByteArray("0000/00/00/00:00:00\n")));
    QVERIFY(format_tags(zeroed).value(u"creation_time"_s).startsWith(u"0000-00-00"_s));
    const QString future = dir.filePath(u"future.mkv"_s);
    QVERIFY(make_clip(future, 320, 240, 1.0, {u"-metadata"_s, u"creation_time=2100-01-01T00:00:00Z"_s}));
    const QString old = dir.filePath(u"old.mp4"_s);
    const QString epoch = dir.filePath(u"epoch.mp4"_s);
    QVERIFY(make_clip(old, 320, 240, 1.0) && make_clip(epoch, 320, 240, 1.0));
    const QList<std::pair<QString, QDateTime>> fileTimes{
        {zeroed, utc(2001, 2, 3)}, {future, utc(2020, 5, 6)}, {old, utc(1965, 3, 1)}, {epoch, utc(1970, 1, 1)}};
    for (const auto &[path, time] : fileTimes)
        QVERIFY(date_file(path, time));

    const QStringList sources{zeroed, future, old, epoch};
    const BatchResult result = run_batch(sources, RunRequest{choice, dir.filePath(u"out"_s), false});
    QCOMPARE(result.messages, QStringList(4, u"完成"_s));
    // Inside: the zeroed clock falls back on the file's time; a date the container
    // cannot hold is left out rather than wrapped round.
    const QList<QDateTime> expected{utc(2001, 2, 3), quickTime ? QDateTime() : utc(2100, 1, 1),
                                    quickTime ? QDateTime() : utc(1965, 3, 1), quickTime ? QDateTime() : utc(1970, 1, 1)};
    for (int i = 0; i < expected.size(); ++i) {
        const QDateTime written = creation_time(format_tags(result.outputs[i]));
#ifdef Q_OS_WIN
        // The Windows build of ffmpeg may take no date before 1970: left out, never wrong.
        if (sources[i] == old && !written.isValid())
            continue;
#endif
        QCOMPARE(written, expected[i]);
        // Outside: every file's time is copied (QFileInfo reads 1970's first instant as none).
        if (const QDateTime sourceTime = file_modified(sources[i]); sourceTime.isValid())
            QCOMPARE(file_modified(result.outputs[i]), sourceTime);
    }
}

QTEST_GUILESS_MAIN(TestDatesReal)
#include "tst_dates_real.moc"
