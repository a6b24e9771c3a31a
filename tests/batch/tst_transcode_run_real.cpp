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

// Tiny clips planned and run with the real ffmpeg beside the program.
class TestTranscodeRunReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void one_or_two_at_once_give_the_same_outputs();
    void pause_holds_a_real_encoder_and_cancel_ends_it();
    void dates_and_places_are_kept_data();
    void dates_and_places_are_kept();
    void dates_a_container_cannot_hold_are_left_out_data();
    void dates_a_container_cannot_hold_are_left_out();
    void every_language_and_subtitle_is_kept_data();
    void every_language_and_subtitle_is_kept();
    void a_mov_keeps_every_language();
    void a_camcorder_mpeg_copies_whole();
    void a_live_recording_without_a_duration_converts_data();
    void a_live_recording_without_a_duration_converts();
    void a_copy_says_what_the_container_cannot_hold();
    void what_a_file_carries_is_kept_or_noted_data();
    void what_a_file_carries_is_kept_or_noted();
    void a_cut_off_source_is_noted();
    void a_copy_of_a_damaged_source_is_red_data();
    void a_copy_of_a_damaged_source_is_red();

private:
    BatchResult run_at_once(int children, const QString &outFolder);

    QTemporaryDir m_dir;
    QStringList m_sources;
};

void TestTranscodeRunReal::initTestCase()
{
    for (const QString &name : {u"a.mp4"_s, u"b 空格.avi"_s, u"我的 视频/家庭 聚会.mkv"_s, u"d.mov"_s}) {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(make_clip(path, 320, 240, 1.0 + 0.5 * double(m_sources.size())));
        m_sources << path;
    }
}

BatchResult TestTranscodeRunReal::run_at_once(int children, const QString &outFolder)
{
    PlanInputs inputs = probed_inputs(
        m_sources, RunRequest{PresetChoice{PresetKey::Hd, std::nullopt}, m_dir.filePath(outFolder), false});
    inputs.machine = MachineResources{children == 1 ? 1 : children * 2, 0};
    return run_batch(inputs);
}

void TestTranscodeRunReal::one_or_two_at_once_give_the_same_outputs()
{
    const BatchResult one = run_at_once(1, u"one"_s);
    const BatchResult two = run_at_once(2, u"two"_s);
    QCOMPARE(one.mostAtOnce, 1);
    QCOMPARE(two.mostAtOnce, 2);
    for (const BatchResult &result : {one, two}) {
        QCOMPARE(result.messages, QStringList(4, u"完成"_s));
        QCOMPARE(result.summary, u"处理完成：成功 4 个"_s);
    }
    for (int i = 0; i < one.outputs.size(); ++i) {
        const ClipFacts a = probe_streams(one.outputs[i]);
        const ClipFacts b = probe_streams(two.outputs[i]);
        QVERIFY(a.ok && b.ok);
        QCOMPARE(a.video_codec, u"h264"_s);
        QCOMPARE(a.audio_codec, u"aac"_s);
        QCOMPARE(a.width, 320);
        QCOMPARE(b.video_codec, a.video_codec);
        QCOMPARE(b.audio_codec, a.audio_codec);
        QCOMPARE(b.width, a.width);
        QCOMPARE(b.height, a.height);
        QVERIFY(qAbs(b.duration - a.duration) < 0.05);
        const double sizeA = double(QFileInfo(one.outputs[i]).size());
        const double sizeB = double(QFileInfo(two.outputs[i]).size());
        QVERIFY2(qAbs(sizeB - sizeA) <= 0.03 * sizeA, qPrintable(u"%1 against %2 bytes"_s.arg(sizeB).arg(sizeA)));
    }
}

void TestTranscodeRunReal::pause_holds_a_real_encoder_and_cancel_ends_it()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"long.mp4"_s);
    QVERIFY(make_clip(clip, 1920, 1080, 20.0));
    const PlanInputs inputs = probed_inputs({clip}, RunRequest{PresetChoice{}, dir.filePath(u"out"_s), false});
    NativeFileSystem disk;
    const Result<RunPlan> plan = make_run_plan(inputs, disk, native_path_flavor());
    QVERIFY(plan);

    TranscodeRun run(*plan);
    int progress = 0;
    QString message;
    bool finished = false;
    connect(&run, &TranscodeRun::progress_changed, this, [&progress] { ++progress; });
    connect(&run, &TranscodeRun::item_finished, this, [&message](const ItemEnd &end) { message = status_cell(end.state).text; });
    connect(&run, &TranscodeRun::finished, this, [&finished] { finished = true; });
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(progress > 0, 60000);
    const qint64 pid = run.child_process_ids().value(0);
    QVERIFY(pid != 0);

    run.pause();
    QTRY_COMPARE_WITH_TIMEOUT(process_state(pid), 'T', 20000);
    // Threads stop at their next step into the system: a moment to settle.
    QTest::qWait(500);
    const int seen = progress;
    const qint64 cpu = process_cpu_ms(pid);
    QTest::qWait(1500);
    // An encoder at work uses more than the wall time on two cores; a suspended one
    // stands still but for the odd tick of bookkeeping.
    const qint64 whilePaused = process_cpu_ms(pid) - cpu;
    QVERIFY2(whilePaused <= 150, qPrintable(u"%1 ms of processor time while paused"_s.arg(whilePaused)));
    QCOMPARE(progress, seen);

    run.resume();
    QTRY_VERIFY_WITH_TIMEOUT(process_cpu_ms(pid) > cpu, 20000);
    run.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    QCOMPARE(message, u"已取消"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!process_alive(pid), 20000);
}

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

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A camera's AVI, dated as such cameras date them: a wall-clock time without a zone, in
// an IDIT chunk laid over the start of the padding ffmpeg leaves in the header. A clock
// never set writes zeros.
bool make_camera_avi(const QString &path, const QByteArray &date = QByteArray("THU OCT 27 10:01:24 2005\n", 26))
{
    if (!make_clip(path, 320, 240, 1.0, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}))
        return false;
    QByteArray bytes = read_file(path);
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
    return write_file(path, bytes);
}

// The output's streams, sorted, each as "type:codec", with the four-character code of a
// data stream, ":cover" for attached pictures and the MIME type of attachments.
QStringList stream_signature(const QString &path)
{
    QStringList signature;
    const QJsonArray streams =
        probe_entries(path, u"stream=codec_type,codec_name,codec_tag_string:stream_tags=mimetype:stream_disposition=attached_pic"_s)
            .value("streams"_L1)
            .toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type"_L1).toString();
        QString entry = type + u':'
                        + (type == "data"_L1 ? stream.value("codec_tag_string"_L1).toString()
                                             : stream.value("codec_name"_L1).toString());
        if (stream.value("disposition"_L1).toObject().value("attached_pic"_L1).toInt() != 0)
            entry += u":cover"_s;
        if (type == "attachment"_L1)
            entry += u':' + stream.value("tags"_L1).toObject().value("mimetype"_L1).toString();
        signature << entry;
    }
    signature.sort();
    return signature;
}

} // namespace

void TestTranscodeRunReal::dates_and_places_are_kept_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<QString>("extension");
    CustomOptions mkv;
    mkv.fmt = u"mkv"_s;
    CustomOptions copy;
    copy.fmt = u"mov"_s;
    copy.keep_codec = true;
    QTest::newRow("short, mp4") << PresetChoice{PresetKey::Short, std::nullopt} << u"mp4"_s;
    QTest::newRow("custom, mkv") << PresetChoice{PresetKey::Custom, mkv} << u"mkv"_s;
    QTest::newRow("stream copy, mov") << PresetChoice{PresetKey::Custom, copy} << u"mov"_s;
}

void TestTranscodeRunReal::dates_and_places_are_kept()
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
    const BatchResult result = run_batch(inputs);
    // The iPhone's camera settings, Apple's timed metadata, are named as left out.
    QStringList expected(3, u"完成"_s);
    if (sources.size() > 3)
        expected << u"完成（%1 格式无法保存其中 2 条数据流（如拍摄参数、运动轨迹），已略过）"_s.arg(extension.toUpper());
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

void TestTranscodeRunReal::dates_a_container_cannot_hold_are_left_out_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<bool>("quickTime");
    CustomOptions mkv;
    mkv.fmt = u"mkv"_s;
    QTest::newRow("short, mp4") << PresetChoice{PresetKey::Short, std::nullopt} << true;
    QTest::newRow("custom, mkv") << PresetChoice{PresetKey::Custom, mkv} << false;
}

void TestTranscodeRunReal::dates_a_container_cannot_hold_are_left_out()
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
    const BatchResult result = run_batch(probed_inputs(sources, RunRequest{choice, dir.filePath(u"out"_s), false}));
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

namespace {

// One display set of an HD-DVD/Blu-ray subtitle stream (a .sup file): a 16x4 block at
// `pts` (90 kHz), or the clearing of the screen.
QByteArray pgs_display_set(quint32 pts, bool show)
{
    const auto segment = [pts](char type, const QByteArray &data) {
        QByteArray bytes("PG");
        for (const quint32 value : {pts, quint32(0)})
            bytes += QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(8, '0'));
        bytes += type;
        bytes += char(data.size() >> 8);
        bytes += char(data.size() & 0xff);
        return bytes + data;
    };
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    // Presentation: 320x240, one object at (100, 200) or none; a window of 16x4.
    QByteArray sets = segment(0x16, show ? hex("014000f01000008000000100000000006400c8") : hex("014000f010000100000000"));
    sets += segment(0x17, hex("0100006400c800100004"));
    if (show) {
        sets += segment(0x14, hex("0000" "01eb8080ff"));
        // Four lines of 16 pixels of colour 1, each closed by its end of line.
        const QByteArray rle = hex("00900100 00").repeated(4);
        QByteArray object = hex("00100004") + rle;
        const int length = int(object.size());
        sets += segment(0x15, hex("000000c0") + char(length >> 16) + char((length >> 8) & 0xff) + char(length & 0xff)
                                  + object);
    }
    return sets + segment(char(0x80), {});
}

// A film as downloads have it: Chinese and English sound with their titles, Chinese
// SubRip subtitles and English DVD ones.
bool make_film(const QString &path, const QString &scratch)
{
    const QString srt = scratch + u"/zh.srt"_s;
    const QString sup = scratch + u"/en.sup"_s;
    return write_file(srt, "1\n00:00:00,000 --> 00:00:01,500\n\xe4\xbd\xa0\xe5\xa5\xbd\n\n")
           && write_file(sup, pgs_display_set(9000, true) + pgs_display_set(150000, false))
           && run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=25:duration=2"_s, u"-f"_s,
                          u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=2"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"sine=frequency=880:duration=2"_s, u"-i"_s, srt, u"-i"_s, sup, u"-map"_s, u"0"_s,
                          u"-map"_s, u"1"_s, u"-map"_s, u"2"_s, u"-map"_s, u"3"_s, u"-map"_s, u"4"_s, u"-c:a"_s,
                          u"aac"_s, u"-c:s:0"_s, u"srt"_s, u"-c:s:1"_s, u"dvdsub"_s, u"-metadata:s:a:0"_s,
                          u"language=chi"_s, u"-metadata:s:a:0"_s, u"title=国语"_s, u"-metadata:s:a:1"_s,
                          u"language=eng"_s, u"-metadata:s:a:1"_s, u"title=English"_s, u"-disposition:a:1"_s,
                          u"0"_s, u"-metadata:s:s:0"_s, u"language=chi"_s, u"-metadata:s:s:1"_s,
                          u"language=eng"_s, path});
}

// A phone's clip with a second sound this ffmpeg cannot read, as recent iPhones add:
// its sample entry renamed to a format ffmpeg does not know.
bool make_unreadable_sound_clip(const QString &path)
{
    if (!run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=25:duration=1"_s, u"-f"_s,
                     u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=1"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                     u"sine=frequency=880:duration=1"_s, u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s,
                     u"-c:a"_s, u"aac"_s, path}))
        return false;
    QByteArray bytes = read_file(path);
    const qsizetype entry = bytes.lastIndexOf("mp4a");
    const qsizetype description = bytes.indexOf("esds", entry);
    if (entry < 0 || description < 0)
        return false;
    bytes.replace(entry, 4, "apac");
    bytes.replace(description, 4, "free");
    return write_file(path, bytes);
}

// The streams of one type, as ffprobe reports them.
QList<QJsonObject> streams_of(const QString &path, const QString &type)
{
    QList<QJsonObject> found;
    const QJsonArray streams = probe_entries(path, u"stream=codec_type,codec_name:stream_tags:stream_disposition=default"_s)
                                   .value("streams"_L1)
                                   .toArray();
    for (const QJsonValue &stream : streams) {
        if (stream.toObject().value("codec_type"_L1).toString() == type)
            found << stream.toObject();
    }
    return found;
}

QString tag(const QJsonObject &stream, const QString &key)
{
    return stream.value("tags"_L1).toObject().value(key).toString();
}

} // namespace

void TestTranscodeRunReal::every_language_and_subtitle_is_kept_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<QString>("titleKey"); // where the container keeps a track's title
    QTest::addColumn<QStringList>("subtitles"); // codecs, then languages
    QTest::addColumn<QString>("filmNote");
    CustomOptions mkv;
    mkv.fmt = u"mkv"_s;
    CustomOptions copy;
    copy.keep_codec = true;
    QTest::newRow("short, mp4") << PresetChoice{PresetKey::Short, std::nullopt} << u"handler_name"_s
                                << QStringList{u"mov_text"_s, u"chi"_s} << u"（MP4 格式无法保存其中 1 条字幕，已略过）"_s;
    QTest::newRow("custom, mkv") << PresetChoice{PresetKey::Custom, mkv} << u"title"_s
                                 << QStringList{u"subrip"_s, u"dvd_subtitle"_s, u"chi"_s, u"eng"_s} << QString();
    QTest::newRow("stream copy, mp4") << PresetChoice{PresetKey::Custom, copy} << u"handler_name"_s
                                      << QStringList{u"mov_text"_s, u"chi"_s}
                                      << u"（MP4 格式无法保存其中 1 条字幕，已略过）"_s;
}

void TestTranscodeRunReal::every_language_and_subtitle_is_kept()
{
    QFETCH(PresetChoice, choice);
    QFETCH(QString, titleKey);
    QFETCH(QStringList, subtitles);
    QFETCH(QString, filmNote);
    QTemporaryDir dir;
    const QString film = dir.filePath(u"双语 电影.mkv"_s);
    QVERIFY(make_film(film, dir.path()));
    const QString phone = dir.filePath(u"phone.mp4"_s);
    QVERIFY(make_unreadable_sound_clip(phone));
    QCOMPARE(streams_of(phone, u"audio"_s).size(), 2);

    const BatchResult result = run_batch(probed_inputs({film, phone}, RunRequest{choice, dir.filePath(u"out"_s), false}));
    QCOMPARE(result.messages,
             (QStringList{u"完成"_s + filmNote, u"完成（其中 1 条音轨本机 FFmpeg 无法读取，已略过）"_s}));

    const QList<QJsonObject> sounds = streams_of(result.outputs[0], u"audio"_s);
    QCOMPARE(sounds.size(), 2);
    QCOMPARE(tag(sounds[0], u"language"_s), u"chi"_s);
    QCOMPARE(tag(sounds[1], u"language"_s), u"eng"_s);
    QCOMPARE(tag(sounds[0], titleKey), u"国语"_s);
    QCOMPARE(tag(sounds[1], titleKey), u"English"_s);
    QCOMPARE(sounds[0].value("disposition"_L1).toObject().value("default"_L1).toInt(), 1);
    QCOMPARE(sounds[1].value("disposition"_L1).toObject().value("default"_L1).toInt(), 0);
    QStringList kept;
    const QList<QJsonObject> texts = streams_of(result.outputs[0], u"subtitle"_s);
    for (const QJsonObject &subtitle : texts)
        kept << subtitle.value("codec_name"_L1).toString();
    for (const QJsonObject &subtitle : texts)
        kept << tag(subtitle, u"language"_s);
    QCOMPARE(kept, subtitles);
    QCOMPARE(streams_of(result.outputs[0], u"video"_s).size(), 1);

    QCOMPARE(streams_of(result.outputs[1], u"audio"_s).size(), 1);
    QCOMPARE(streams_of(result.outputs[1], u"video"_s).size(), 1);
}

void TestTranscodeRunReal::a_mov_keeps_every_language()
{
    // Tools write either ISO 639-2 code of a language; MOV's table knows one of them.
    QTemporaryDir dir;
    const QString film = dir.filePath(u"languages.mkv"_s);
    QStringList args{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x120:duration=1"_s};
    const QStringList languages{u"fre"_s, u"deu"_s, u"zho"_s, u"eng"_s};
    for (int i = 0; i < languages.size(); ++i)
        args << u"-f"_s << u"lavfi"_s << u"-i"_s << u"sine=duration=1:frequency=%1"_s.arg(300 + 100 * i);
    for (int i = 0; i <= languages.size(); ++i)
        args << u"-map"_s << QString::number(i);
    for (int i = 0; i < languages.size(); ++i)
        args << u"-metadata:s:a:%1"_s.arg(i) << u"language="_s + languages[i];
    QVERIFY(run_ffmpeg(args << u"-c:v"_s << u"mpeg4"_s << u"-c:a"_s << u"aac"_s << film));
    CustomOptions mov;
    mov.fmt = u"mov"_s;
    const BatchResult result =
        run_batch(probed_inputs({film}, RunRequest{PresetChoice{PresetKey::Custom, mov}, dir.filePath(u"out"_s), false}));
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    QStringList kept;
    for (const QJsonObject &sound : streams_of(result.outputs[0], u"audio"_s))
        kept << tag(sound, u"language"_s);
    QCOMPARE(kept, (QStringList{u"fra"_s, u"ger"_s, u"chi"_s, u"eng"_s}));
}

void TestTranscodeRunReal::a_camcorder_mpeg_copies_whole()
{
    // A camcorder's MPEG-2 with B-frames, copied as it is into Matroska.
    QTemporaryDir dir;
    const QString camera = dir.filePath(u"camera.mpg"_s);
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:duration=3"_s, u"-f"_s, u"lavfi"_s,
                        u"-i"_s, u"sine=duration=3"_s, u"-c:v"_s, u"mpeg2video"_s, u"-bf"_s, u"2"_s, u"-c:a"_s,
                        u"mp2"_s, u"-f"_s, u"mpeg"_s, camera}));
    CustomOptions copy;
    copy.fmt = u"mkv"_s;
    copy.keep_codec = true;
    const BatchResult result = run_batch(
        probed_inputs({camera}, RunRequest{PresetChoice{PresetKey::Custom, copy}, dir.filePath(u"out"_s), false}));
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    const ClipFacts facts = probe_streams(result.outputs[0]);
    QCOMPARE(facts.video_codec, u"mpeg2video"_s);
    QCOMPARE(facts.audio_codec, u"mp2"_s);
    QVERIFY2(qAbs(facts.duration - 3.0) < 0.2, qPrintable(QString::number(facts.duration)));
    const QStringList counted = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-count_packets"_s,
                                                               u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                                               u"stream=nb_read_packets"_s, u"-of"_s,
                                                               u"default=nw=1:nk=1"_s, result.outputs[0]})
                                    .split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(counted.value(0).trimmed().toInt(), 75);
}

void TestTranscodeRunReal::a_live_recording_without_a_duration_converts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codecs");
    // A browser's MediaRecorder, where this FFmpeg makes VP8 and Opus; a live Matroska
    // recording everywhere.
    QTest::newRow("webm") << u"live.webm"_s
                          << QStringList{u"-c:v"_s, u"libvpx"_s, u"-b:v"_s, u"200k"_s, u"-c:a"_s, u"libopus"_s};
    QTest::newRow("mkv") << u"live.mkv"_s << QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s};
}

void TestTranscodeRunReal::a_live_recording_without_a_duration_converts()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codecs);
    QTemporaryDir dir;
    const QString live = dir.filePath(name);
    if (!make_clip(live, 320, 180, 3.0, codecs + QStringList{u"-live"_s, u"1"_s}))
        QSKIP("This FFmpeg cannot make the clip.");
    const BatchItem item = probed_item(1, live);
    QVERIFY(!item.duration());
    QVERIFY(item.readable());
    const BatchResult result = run_batch(
        probed_inputs({live}, RunRequest{PresetChoice{PresetKey::Hd, std::nullopt}, dir.filePath(u"out"_s), false}));
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    const ClipFacts facts = probe_streams(result.outputs[0]);
    QCOMPARE(facts.video_codec, u"h264"_s);
    QCOMPARE(facts.audio_codec, u"aac"_s);
    QVERIFY2(qAbs(facts.duration - 3.0) < 0.2, qPrintable(QString::number(facts.duration)));
}

void TestTranscodeRunReal::a_copy_says_what_the_container_cannot_hold()
{
    // MOV takes Opus from no muxer: beside a picture the sound is left out with a note;
    // alone, the file fails in our words before any ffmpeg is started.
    QTemporaryDir dir;
    const QStringList opus{u"-c:a"_s, u"opus"_s, u"-strict"_s, u"-2"_s, u"-ar"_s, u"48000"_s};
    const QString film = dir.filePath(u"film.mkv"_s);
    QVERIFY(make_clip(film, 320, 240, 2.0, QStringList{u"-c:v"_s, u"mpeg4"_s} + opus));
    const QString voice = dir.filePath(u"voice.webm"_s);
    QVERIFY(run_ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=2"_s} + opus + QStringList{voice}));
    CustomOptions copy;
    copy.fmt = u"mov"_s;
    copy.keep_codec = true;
    const BatchResult result = run_batch(
        probed_inputs({film, voice}, RunRequest{PresetChoice{PresetKey::Custom, copy}, dir.filePath(u"out"_s), false}));
    QStringList messages = result.messages;
    messages.sort();
    QCOMPARE(messages, (QStringList{u"完成（MOV 格式无法直接保存其中 1 条音视频流，已略过）"_s,
                                    u"转码失败: MOV 格式无法直接保存此文件的音视频流，请取消“保持原编码”或换用其他格式"_s}));
    const ClipFacts facts = probe_streams(result.outputs[0]);
    QCOMPARE(facts.video_codec, u"mpeg4"_s);
    QVERIFY(facts.audio_codec.isEmpty());
    QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files), QStringList{QFileInfo(result.outputs[0]).fileName()});
}

void TestTranscodeRunReal::what_a_file_carries_is_kept_or_noted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fmt"); // "mp4" for 高清压缩版, else 自定义 into it
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("streams");

    const QString font = u"attachment:ttf:application/x-truetype-font"_s;
    QTest::newRow("fansub into MP4: the cover kept, the font noted")
        << u"fansub"_s << u"mp4"_s << false << u"完成（MP4 格式无法保存其中 1 个附件（如字幕字体），已略过）"_s
        << QStringList{u"audio:aac"_s, u"subtitle:mov_text"_s, u"video:h264"_s, u"video:mjpeg:cover"_s};
    QTest::newRow("fansub into MKV: the font kept, the cover noted")
        << u"fansub"_s << u"mkv"_s << false << u"完成（MKV 格式无法保存封面图片，已略过）"_s
        << QStringList{font, u"audio:aac"_s, u"subtitle:ass"_s, u"video:h264"_s};
    QTest::newRow("fansub copied into MKV likewise")
        << u"fansub"_s << u"mkv"_s << true << u"完成（MKV 格式无法保存封面图片，已略过）"_s
        << QStringList{font, u"audio:aac"_s, u"subtitle:ass"_s, u"video:mpeg4"_s};
    QTest::newRow("a GoPro's telemetry kept in MP4")
        << u"gopro"_s << u"mp4"_s << false << u"完成"_s
        << QStringList{u"audio:aac"_s, u"data:gpmd"_s, u"video:h264"_s};
    QTest::newRow("and noted in MKV")
        << u"gopro"_s << u"mkv"_s << false << u"完成（MKV 格式无法保存其中 1 条数据流（如拍摄参数、运动轨迹），已略过）"_s
        << QStringList{u"audio:aac"_s, u"video:h264"_s};
    QTest::newRow("a second angle noted in an encode")
        << u"angles"_s << u"mp4"_s << false << u"完成（只转换了主视频流，另外 1 条视频流已略过）"_s
        << QStringList{u"audio:aac"_s, u"video:h264"_s};
    QTest::newRow("and kept in a copy")
        << u"angles"_s << u"mkv"_s << true << u"完成"_s
        << QStringList{u"audio:aac"_s, u"video:mpeg4"_s, u"video:mpeg4"_s};
}

void TestTranscodeRunReal::what_a_file_carries_is_kept_or_noted()
{
    QFETCH(QString, kind);
    QFETCH(QString, fmt);
    QFETCH(bool, copy);
    QTemporaryDir dir;
    const QStringList picture{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:duration=2"_s};
    const QStringList sound{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=2"_s};
    const QStringList codecs{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s};
    QString source;
    if (kind == "fansub"_L1) {
        // Styled subtitles with their font, and a cover, as fansub releases carry them.
        const QString ass = dir.filePath(u"s.ass"_s);
        QVERIFY(write_file(ass, "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
                                "Dialogue: 0,0:00:00.00,0:00:01.00,Default,Hello\n"));
        const QString fontFile = dir.filePath(u"font.ttf"_s);
        QVERIFY(write_file(fontFile, QByteArray(4096, 'f')));
        const QString jpeg = dir.filePath(u"cover.jpg"_s);
        QVERIFY(run_ffmpeg(picture + QStringList{u"-frames:v"_s, u"1"_s, jpeg}));
        source = dir.filePath(u"fansub.mkv"_s);
        QVERIFY(run_ffmpeg(picture + sound + QStringList{u"-i"_s, ass, u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s}
                           + codecs
                           + QStringList{u"-c:s"_s, u"ass"_s, u"-attach"_s, fontFile, u"-metadata:s:t:0"_s,
                                         u"mimetype=application/x-truetype-font"_s, u"-attach"_s, jpeg,
                                         u"-metadata:s:t:1"_s, u"mimetype=image/jpeg"_s, source}));
    } else if (kind == "gopro"_L1) {
        const QString telemetry = dir.filePath(u"gpmd.bin"_s);
        QVERIFY(write_file(telemetry, QByteArray(20000, 'g')));
        // ffmpeg's MOV muxer writes the track a GoPro's MP4 has.
        source = dir.filePath(u"gopro.mov"_s);
        QVERIFY(run_ffmpeg(picture + sound + QStringList{u"-f"_s, u"data"_s, u"-i"_s, telemetry, u"-map"_s, u"0"_s,
                                                         u"-map"_s, u"1"_s, u"-map"_s, u"2"_s}
                           + codecs + QStringList{u"-c:d"_s, u"copy"_s, u"-tag:d"_s, u"gpmd"_s, source}));
    } else {
        source = dir.filePath(u"angles.mkv"_s);
        QVERIFY(run_ffmpeg(picture + QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x240:duration=1"_s}
                           + sound + QStringList{u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s} + codecs
                           + QStringList{source}));
    }
    CustomOptions options;
    options.fmt = fmt;
    options.keep_codec = copy;
    const PresetChoice choice = fmt == "mp4"_L1 ? PresetChoice{PresetKey::Hd, std::nullopt}
                                               : PresetChoice{PresetKey::Custom, options};
    const BatchResult result = run_batch(probed_inputs({source}, RunRequest{choice, dir.filePath(u"out"_s), false}));
    QTEST(result.messages.value(0), "message");
    QTEST(stream_signature(result.outputs[0]), "streams");
}

void TestTranscodeRunReal::a_cut_off_source_is_noted()
{
    // A phone's recording interrupted, a download stopped: the header tells the whole
    // length, the data ends halfway, and ffmpeg ends well all the same.
    QTemporaryDir dir;
    QStringList sources;
    for (const QString &name : {u"cut.mp4"_s, u"cut.mkv"_s}) {
        const QString path = dir.filePath(name);
        QVERIFY(make_clip(path, 320, 240, 6.0, name.endsWith(u".mp4"_s) ? QStringList{u"-movflags"_s, u"+faststart"_s}
                                                                            : QStringList()));
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
        sources << path;
    }
    const BatchResult result = run_batch(probed_inputs(
        sources, RunRequest{PresetChoice{PresetKey::Short, std::nullopt}, dir.filePath(u"out"_s), false}));
    QCOMPARE(result.messages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(result.messages[i].startsWith(u"完成（源文件似乎不完整：只转换出 00:00:0"_s), qPrintable(result.messages[i]));
        QVERIFY2(result.messages[i].endsWith(u"原时长 00:00:06）"_s), qPrintable(result.messages[i]));
        const ClipFacts written = probe_streams(result.outputs[i]);
        QVERIFY(written.ok);
        QVERIFY2(written.duration > 1.0 && written.duration < 5.0, qPrintable(QString::number(written.duration)));
        QVERIFY(result.messages[i].contains(u"只转换出 00:00:0%1"_s.arg(int(written.duration))));
    }
}

void TestTranscodeRunReal::a_copy_of_a_damaged_source_is_red_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codecs");
    // VP9 as downloads have it, where this FFmpeg makes it; a camera's MPEG-4 everywhere.
    QTest::newRow("vp9") << u"damaged.webm"_s
                         << QStringList{u"-c:v"_s, u"libvpx-vp9"_s, u"-b:v"_s, u"300k"_s, u"-c:a"_s, u"libopus"_s};
    QTest::newRow("mpeg-4") << u"damaged.avi"_s << QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s};
}

void TestTranscodeRunReal::a_copy_of_a_damaged_source_is_red()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codecs);
    QTemporaryDir dir;
    const QString clip = dir.filePath(name);
    if (!make_clip(clip, 320, 240, 3.0, codecs))
        QSKIP("This FFmpeg cannot make the clip.");
    // Bytes flipped all through its data, as on a failing card.
    QByteArray bytes = read_file(clip);
    for (qsizetype at = 4000; at < bytes.size(); at += 997)
        bytes[at] = char(bytes[at] ^ 0xff);
    QVERIFY(write_file(clip, bytes));
    CustomOptions copy;
    copy.fmt = u"mkv"_s;
    copy.keep_codec = true;
    const BatchResult result =
        run_batch(probed_inputs({clip}, RunRequest{PresetChoice{PresetKey::Custom, copy}, dir.filePath(u"out"_s), false}));
    QCOMPARE(result.messages, QStringList{u"转码失败: 输出文件的画面无法解码：源文件可能已损坏。"_s});
    // Its partial stays under its temporary name, as any failure's.
    QVERIFY(!QFileInfo::exists(result.outputs.first()));
    QVERIFY(QFileInfo::exists(result.outputs.first().chopped(4) + u".mkv.part"_s));
}

QTEST_GUILESS_MAIN(TestTranscodeRunReal)
#include "tst_transcode_run_real.moc"
