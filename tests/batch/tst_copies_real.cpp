/*
 * Clips are synthesised with ffmpeg, converted as whole batches through run_batch, and the written
 * files are read back with ffprobe and decoded. Each test makes its sources in a temporary
 * directory of its own, so the tests share no state and can run in any order. From a BatchResult
 * they take the row messages, the output paths and, in one test, the order of events. A message is
 * compared with its exact Chinese text, so a bare "完成" also proves that no note was added. The two
 * helpers at the top reduce a file to a comparable list of streams and strip timestamps from a
 * program stream.
 */
#include "engine_types.h"
#include "fake_tools.h"
#include "platform/file_times.h"
#include "media_clips.h"
#include "probe_wait.h"
#include "real_batch.h"
#include "list/video_files.h"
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

namespace {

// The output's streams, sorted, each as "type:codec", with the four-character code of a
// data stream, ":cover" for attached pictures and the MIME type of attachments.
QStringList stream_signature(const QString &path)
{
    // A value ffprobe leaves out reads as an empty string or 0 here, since QJsonValue falls back
    // to defaults; a stream without a disposition therefore counts as no cover.
    QStringList signature;
    const QJsonArray streams =
        probe_entries(path, u"stream=codec_type,codec_name,codec_tag_string:stream_tags=mimetype:stream_disposition=attached_pic"_s)
            .value("streams"_L1)
            .toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type"_L1).toString();
        // A data stream is told apart by its tag: telemetry gives "data:gpmd", where the codec
        // name would not identify it.
        QString entry = type + u':'
                        + (type == "data"_L1 ? stream.value("codec_tag_string"_L1).toString()
                                             : stream.value("codec_name"_L1).toString());
        if (stream.value("disposition"_L1).toObject().value("attached_pic"_L1).toInt() != 0)
            entry += u":cover"_s;
        // The MIME type comes from the stream's tags, so a font reads
        // "attachment:ttf:application/x-truetype-font".
        if (type == "attachment"_L1)
            entry += u':' + stream.value("tags"_L1).toObject().value("mimetype"_L1).toString();
        signature << entry;
    }
    // Sorting makes the comparison independent of the order in which a container stores its
    // streams. Duplicates stay, so two angles give "video:mpeg4" twice and a lost one shows.
    signature.sort();
    return signature;
}

// Every PES packet of an MPEG-2 program stream but each stream's first loses its
// timestamps, as some cameras write them: ffprobe then states the length up to that one
// timestamp, less than a frame, however long the file plays.
QByteArray keep_first_timestamps(QByteArray stream)
{
    // The ids of the streams whose first packet has gone by; that packet keeps its timestamp.
    QList<char> seen;
    // The length 3 has to be given, because the pattern begins with zero bytes and would otherwise
    // be read as an empty string. The bound of nine bytes keeps the reads at offsets 3, 6 and 7
    // inside the data; a start code closer to the end stops the loop.
    for (qsizetype at = stream.indexOf(QByteArray("\0\0\1", 3)); at >= 0 && at + 9 <= stream.size();
         at = stream.indexOf(QByteArray("\0\0\1", 3), at + 3)) {
        const auto id = quint8(stream[at + 3]);
        // Ids 0xc0 to 0xdf are MPEG audio and 0xe0 to 0xef video. The top bits "10" in byte 6 mark
        // an MPEG-2 PES header. Start codes inside the video data itself have ids below 0xc0, so
        // slices and picture headers are passed over.
        const bool pes = id >= 0xc0 && id <= 0xef && (quint8(stream[at + 6]) & 0xc0) == 0x80;
        if (!pes)
            continue;
        // The top two bits of byte 7 say whether a PTS and a DTS follow; 0xc0 & 0x3f gives 0x00,
        // neither. The timestamp bytes stay in place and the header length still covers them, so a
        // reader skips them as stuffing and no offset in the stream moves.
        if (seen.contains(char(id)))
            stream[at + 7] = char(stream[at + 7] & 0x3f);
        else
            seen << char(id);
    }
    return stream;
}

} // namespace

// What a file carries besides its picture and sound, copies, and sources cut off or damaged, through the real ffmpeg.
class TestCopiesReal : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row that one adds; a slot without such a partner runs once.
    void packets_without_timestamps_copy_whole_data();
    void packets_without_timestamps_copy_whole();
    void a_length_stated_too_short_is_not_believed_data();
    void a_length_stated_too_short_is_not_believed();
    void a_check_runs_beside_the_next_rewrap();
    void a_theora_copy_is_checked_whole();
    void sources_of_every_kind_convert_data();
    void sources_of_every_kind_convert();
    void a_copy_says_what_the_container_cannot_hold();
    void what_a_file_carries_is_kept_or_noted_data();
    void what_a_file_carries_is_kept_or_noted();
    void a_cut_off_source_is_noted();
    void a_copy_of_a_damaged_source_is_red_data();
    void a_copy_of_a_damaged_source_is_red();
};

// Two sources into two containers make four rows.
void TestCopiesReal::packets_without_timestamps_copy_whole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("into");
    // Both hold B-frames whose packets carry no presentation time.
    for (const QString &into : {u"mkv"_s, u"mp4"_s}) {
        // The row title is a printf format, so %s needs a char pointer; the byte array is a named
        // variable to keep that pointer valid. The lower-case name goes into the column, for
        // container_named.
        const QByteArray name = into.toUpper().toLatin1();
        QTest::addRow("a camcorder's MPEG program stream into %s", name.constData())
            << u"camera.mpg"_s << u"mpeg2video"_s << u"mpeg"_s << into;
        QTest::addRow("an old AVI into %s", name.constData()) << u"camera.avi"_s << u"mpeg4"_s << u"avi"_s << into;
    }
}

void TestCopiesReal::packets_without_timestamps_copy_whole()
{
    // Copied as they are: Matroska takes no packet without its time, and an MP4 would show
    // the reordered frames in the order they are stored.
    QFETCH(QString, name);
    QFETCH(QString, codec);
    QFETCH(QString, format);
    QFETCH(QString, into);
    QTemporaryDir dir;
    const QString camera = dir.filePath(name);
    // testsrc2 runs at 25 frames a second unless told otherwise, so three seconds make the 75
    // frames expected below. "-bf 2" allows two B-frames in a row, which makes the stored order
    // differ from the shown one.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:duration=3"_s, u"-f"_s, u"lavfi"_s,
                        u"-i"_s, u"sine=duration=3"_s, u"-c:v"_s, codec, u"-bf"_s, u"2"_s, u"-c:a"_s,
                        u"mp2"_s, u"-f"_s, format, camera}));
    const BatchResult result = run_batch(
        {camera}, RunRequest{copy_into(container_named(into)), dir.filePath(u"out"_s), false});
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    const ClipFacts facts = probe_streams(result.outputs[0]);
    // The source's own codec in the output shows that the picture was copied, not encoded again.
    QCOMPARE(facts.video_codec, codec);
    // MP4 gives MPEG audio of every layer one code, which ffprobe reads as MP3.
    QCOMPARE(facts.audio_codec, into == u"mp4"_s ? u"mp3"_s : u"mp2"_s);
    QVERIFY2(qAbs(facts.duration - 3.0) < 0.2, qPrintable(QString::number(facts.duration)));
    // Packets are counted in the file and frames are read by their times further down: the first
    // finds packets lost in the copy, the second finds wrong times on packets that are there.
    const QStringList counted = tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-count_packets"_s,
                                                               u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                                               u"stream=nb_read_packets"_s, u"-of"_s,
                                                               u"default=nw=1:nk=1"_s, result.outputs[0]})
                                    .split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(counted.value(0).trimmed().toInt(), 75);
    QCOMPARE(decode_errors(result.outputs[0]), QString());
    // A line a frame, its time first; its side data on lines of their own.
    QList<double> shown;
    for (const QString &line : tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s,
                                                              u"-show_entries"_s, u"frame=pts_time"_s, u"-of"_s,
                                                              u"csv=p=0"_s, result.outputs[0]})
                                   .split(u'\n')) {
        // Side data, blank lines and a time of "N/A" do not parse as a number and are left out. A
        // frame without a time thus makes the count fall short of 75.
        bool isTime = false;
        const double time = line.section(u',', 0, 0).trimmed().toDouble(&isTime);
        if (isTime)
            shown << time;
    }
    QCOMPARE(shown.size(), 75);
    // Strictly rising, so two frames sharing one time fail as well as two in the wrong order.
    for (qsizetype i = 1; i < shown.size(); ++i)
        QVERIFY2(shown[i] > shown[i - 1], qPrintable(u"frame %1 shown at %2 s, after %3 s"_s.arg(i).arg(shown[i]).arg(shown[i - 1])));
}

void TestCopiesReal::a_length_stated_too_short_is_not_believed_data()
{
    // Both ways are covered because an encode and a copy could each stop at the stated length.
    QTest::addColumn<bool>("copied");
    QTest::newRow("encoded") << false;
    QTest::newRow("copied into Matroska") << true;
}

void TestCopiesReal::a_length_stated_too_short_is_not_believed()
{
    QFETCH(bool, copied);
    QTemporaryDir dir;
    const QString made = dir.filePath(u"made.vob"_s);
    // The vob muxer writes MPEG-2 packets, the kind keep_first_timestamps recognises; the plain
    // mpeg muxer writes MPEG-1 ones, which it would leave untouched. At 15 frames a second, 1.27 s
    // come to 19.05 frames, hence the floor of 19 below.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=15:duration=1.27"_s, u"-f"_s,
                        u"lavfi"_s, u"-i"_s, u"sine=duration=1.27"_s, u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s,
                        u"-f"_s, u"vob"_s, made}));
    const QString camera = dir.filePath(u"camera.mpg"_s);
    QVERIFY(write_bytes(camera, keep_first_timestamps(read_bytes(made))));
    const double stated = probe_entries(camera, u"format=duration"_s)
                              .value("format"_L1).toObject().value("duration"_L1).toString().toDouble();
    // Checks the fixture, not the program: with a true length in the file the rest of the test
    // would prove nothing.
    QVERIFY2(stated < 0.1, "the fixture no longer states a false length");

    const PresetChoice preset = copied ? copy_into(Container::Mkv) : PresetChoice{PresetKey::Short, std::nullopt};
    const BatchResult result =
        run_batch({camera}, RunRequest{preset, dir.filePath(u"out"_s), false});
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    // All of its 19 frames, over the time they play.
    const ClipFacts written = probe_streams(result.outputs[0]);
    QVERIFY2(qAbs(written.duration - 1.27) < 0.2, qPrintable(QString::number(written.duration)));
    const int frames = decoded_frames(result.outputs[0]);
    QVERIFY2(frames >= 19, qPrintable(QString::number(frames)));
}

void TestCopiesReal::a_check_runs_beside_the_next_rewrap()
{
    QTemporaryDir dir;
    QStringList sources;
    for (const QString &name : {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s}) {
        sources << dir.filePath(name);
        QVERIFY(make_clip(sources.last(), 320, 240, 2.0));
    }
    const BatchResult result = run_batch(
        sources, RunRequest{copy_into(Container::Mkv), dir.filePath(u"out"_s), false}, MachineResources{2, 0});
    QCOMPARE(result.messages, QStringList(3, u"完成"_s));
    // Each rewrap starts once the one before has written its file, before that file's
    // check has ended.
    const QStringList &events = result.events;
    // Three files, each with one start and one end.
    QCOMPARE(events.size(), 6);
    QCOMPARE(events.first(), u"started 0"_s);
    // The start of file 1 standing before the end of file 0 is the overlap being tested; one file
    // at a time would give "ended 0" first.
    QVERIFY2(events.indexOf(u"started 1"_s) < events.indexOf(u"ended 0"_s), qPrintable(events.join(u", ")));
    QVERIFY2(events.indexOf(u"started 2"_s) < events.indexOf(u"ended 1"_s), qPrintable(events.join(u", ")));
    // Overlapping work must not cost a file anything, so each output is still checked for a
    // picture and its full two seconds.
    for (const QString &output : result.outputs) {
        const ClipFacts written = probe_streams(output);
        QVERIFY2(written.ok && !written.video_codec.isEmpty() && qAbs(written.duration - 2.0) < 0.2,
                 qPrintable(u"%1: %2, %3 s"_s.arg(output, written.video_codec).arg(written.duration)));
    }
}

void TestCopiesReal::a_theora_copy_is_checked_whole()
{
    // Its decoder cannot skip to key frames: asked to, it calls every other frame an error.
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"web.ogv"_s);
    // "-g 12" limits the distance between key frames, so that there are several to skip to. An
    // FFmpeg built without libtheora or libvorbis skips the test instead of failing it.
    if (!make_clip(clip, 320, 240, 3.0, {u"-c:v"_s, u"libtheora"_s, u"-g"_s, u"12"_s, u"-c:a"_s, u"libvorbis"_s}))
        QSKIP("This FFmpeg cannot make the clip.");
    const BatchResult result =
        run_batch({clip}, RunRequest{copy_into(Container::Mkv), dir.filePath(u"out"_s), false});
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    // The output is decoded from end to end into nothing. At level "error" a sound file leaves
    // ffmpeg nothing to print, so any text is a failure.
    const QString decoded = tool_output(system_ffmpeg(), {u"-v"_s, u"error"_s, u"-i"_s, result.outputs[0], u"-f"_s, u"null"_s, u"-"_s});
    QVERIFY2(decoded.trimmed().isEmpty(), qPrintable(decoded));
    QVERIFY(qAbs(probe_streams(result.outputs[0]).duration - 3.0) < 0.2);
}

void TestCopiesReal::sources_of_every_kind_convert_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<bool>("live"); // a live recording, which states no duration
    // A browser's MediaRecorder, where this FFmpeg makes VP8 and Opus; a live Matroska
    // recording everywhere.
    QTest::newRow("live webm") << u"live.webm"_s
                               << QStringList{u"-c:v"_s, u"libvpx"_s, u"-b:v"_s, u"200k"_s, u"-c:a"_s, u"libopus"_s}
                               << true;
    QTest::newRow("live mkv") << u"live.mkv"_s << QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s} << true;
    // Listed by their names: the web's Theora, where this FFmpeg makes it, and a camera's MXF.
    QTest::newRow("Theora web video") << u"web.ogv"_s
                                      << QStringList{u"-c:v"_s, u"libtheora"_s, u"-c:a"_s, u"libvorbis"_s} << false;
    // FFmpeg's MXF muxer takes sound at 48 kHz only, so the sample rate is set here, beside a
    // camera's 25 frames a second.
    QTest::newRow("camera MXF") << u"camera.mxf"_s
                                << QStringList{u"-r"_s, u"25"_s, u"-ar"_s, u"48000"_s, u"-c:v"_s, u"mpeg2video"_s,
                                               u"-c:a"_s, u"pcm_s16le"_s}
                                << false;
}

void TestCopiesReal::sources_of_every_kind_convert()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codecs);
    QFETCH(bool, live);
    QTemporaryDir dir;
    const QString source = dir.filePath(name);
    // "-live 1" is an option of the Matroska and WebM muxer, which then writes no duration; it is
    // added for the live rows alone, as other muxers do not know it.
    if (!make_clip(source, 320, 180, 3.0, live ? codecs + QStringList{u"-live"_s, u"1"_s} : codecs))
        QSKIP("This FFmpeg cannot make the clip.");
    // The name alone is tested, without its folder: the extension has to be enough for the file to
    // be listed.
    QVERIFY(is_video_file_name(name));
    const BatchItem item = probed_item(1, source);
    // A live recording must come out of the probe without a duration and still be readable. A
    // length of zero would not do, since the optional would then hold a value.
    QCOMPARE(item.duration().has_value(), !live);
    QVERIFY(item.readable());
    const BatchResult result = run_batch(
        {source}, RunRequest{PresetChoice{PresetKey::Hd, std::nullopt}, dir.filePath(u"out"_s), false});
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    const ClipFacts facts = probe_streams(result.outputs[0]);
    QCOMPARE(facts.video_codec, u"h264"_s);
    QCOMPARE(facts.audio_codec, u"aac"_s);
    // This holds for the live rows too: the output has its three seconds although the source
    // states none.
    QVERIFY2(qAbs(facts.duration - 3.0) < 0.2, qPrintable(QString::number(facts.duration)));
}

void TestCopiesReal::a_copy_says_what_the_container_cannot_hold()
{
    // MOV takes Opus from no muxer: beside a picture and alone, the sound is encoded to
    // AAC, the picture copied, and the row says so.
    QTemporaryDir dir;
    // FFmpeg's own Opus encoder counts as experimental and is refused without "-strict -2".
    const QStringList opus{u"-c:a"_s, u"opus"_s, u"-strict"_s, u"-2"_s, u"-ar"_s, u"48000"_s};
    const QString film = dir.filePath(u"film.mkv"_s);
    QVERIFY(make_clip(film, 320, 240, 2.0, QStringList{u"-c:v"_s, u"mpeg4"_s} + opus));
    const QString voice = dir.filePath(u"voice.webm"_s);
    // Called directly, without a picture input, so that the file holds sound alone.
    QVERIFY(run_ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=2"_s} + opus + QStringList{voice}));
    const BatchResult result = run_batch(
        {film, voice}, RunRequest{copy_into(Container::Mov), dir.filePath(u"out"_s), false});
    const QString encoded = u"完成（MOV 格式无法直接保存其中 1 条音轨，已转换为 AAC）"_s;
    // The inner parentheses keep the macro from taking the comma between the braces as the end of
    // its argument.
    QCOMPARE(result.messages, (QStringList{encoded, encoded}));
    const ClipFacts picture = probe_streams(result.outputs[0]);
    QCOMPARE(picture.video_codec, u"mpeg4"_s);
    QCOMPARE(picture.audio_codec, u"aac"_s);
    const ClipFacts sound = probe_streams(result.outputs[1]);
    // The file of sound alone must not gain a video stream on its way into MOV.
    QVERIFY(sound.video_codec.isEmpty());
    QCOMPARE(sound.audio_codec, u"aac"_s);
    QVERIFY2(qAbs(sound.duration - 2.0) < 0.1, qPrintable(QString::number(sound.duration)));
}

void TestCopiesReal::what_a_file_carries_is_kept_or_noted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fmt"); // "mp4" for 高清压缩版, else 自定义 into it
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("message");
    // Listed in the sorted order stream_signature returns, with "attachment" before "audio"; an
    // entry out of order fails even when the streams are right.
    QTest::addColumn<QStringList>("streams");

    const QString font = u"attachment:ttf:application/x-truetype-font"_s;
    QTest::newRow("fansub into MP4: the cover kept, the font noted")
        << u"fansub"_s << u"mp4"_s << false << u"完成（MP4 格式无法保存其中 1 个附件（如字幕字体），已略过）"_s
        << QStringList{u"audio:aac"_s, u"subtitle:mov_text"_s, u"video:h264"_s, u"video:mjpeg:cover"_s};
    QTest::newRow("fansub into MKV: the font kept, the cover noted")
        << u"fansub"_s << u"mkv"_s << false << u"完成（MKV 格式无法保存封面图片，已略过）"_s
        << QStringList{font, u"audio:aac"_s, u"subtitle:ass"_s, u"video:h264"_s};
    // Differs from the row above in the video alone: mpeg4 as in the source instead of h264.
    QTest::newRow("fansub copied into MKV likewise")
        << u"fansub"_s << u"mkv"_s << true << u"完成（MKV 格式无法保存封面图片，已略过）"_s
        << QStringList{font, u"audio:aac"_s, u"subtitle:ass"_s, u"video:mpeg4"_s};
    QTest::newRow("a GoPro's telemetry kept in MP4")
        << u"gopro"_s << u"mp4"_s << false << u"完成"_s
        << QStringList{u"audio:aac"_s, u"data:gpmd"_s, u"video:h264"_s};
    QTest::newRow("and noted in MKV")
        << u"gopro"_s << u"mkv"_s << false << u"完成（MKV 格式无法保存其中 1 条 GoPro 传感器数据（GPS 位置、运动轨迹），已略过）"_s
        << QStringList{u"audio:aac"_s, u"video:h264"_s};
    // An encode takes the main picture only, while a copy, in the next row, keeps both and has
    // nothing to note.
    QTest::newRow("a second angle noted in an encode")
        << u"angles"_s << u"mp4"_s << false << u"完成（只转换了主视频流，另外 1 条视频流已略过）"_s
        << QStringList{u"audio:aac"_s, u"video:h264"_s};
    QTest::newRow("and kept in a copy")
        << u"angles"_s << u"mkv"_s << true << u"完成"_s
        << QStringList{u"audio:aac"_s, u"video:mpeg4"_s, u"video:mpeg4"_s};
}

void TestCopiesReal::what_a_file_carries_is_kept_or_noted()
{
    QFETCH(QString, kind);
    QFETCH(QString, fmt);
    QFETCH(bool, copy);
    QTemporaryDir dir;
    // Pieces of a command line put together below. The order in which inputs are joined decides
    // the numbers the -map options refer to.
    const QStringList picture{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:duration=2"_s};
    const QStringList sound{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=2"_s};
    const QStringList codecs{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s};
    QString source;
    if (kind == "fansub"_L1) {
        // Styled subtitles with their font, and a cover, as fansub releases carry them.
        const QString ass = dir.filePath(u"s.ass"_s);
        QVERIFY(write_bytes(ass, "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
                                "Dialogue: 0,0:00:00.00,0:00:01.00,Default,Hello\n"));
        const QString fontFile = dir.filePath(u"font.ttf"_s);
        // Filler, not a real font: the bytes are only carried along, and the type is told by the
        // MIME tag.
        QVERIFY(write_bytes(fontFile, QByteArray(4096, 'f')));
        const QString jpeg = dir.filePath(u"cover.jpg"_s);
        QVERIFY(run_ffmpeg(picture + QStringList{u"-frames:v"_s, u"1"_s, jpeg}));
        source = dir.filePath(u"fansub.mkv"_s);
        // Inputs 0, 1 and 2 are picture, sound and subtitles. The attachments are numbered in the
        // order of their -attach options, t:0 the font and t:1 the cover, and Matroska needs a
        // MIME type for each. FFmpeg reads an attached image/jpeg back as a video stream marked as
        // a picture, which is how it becomes a cover.
        QVERIFY(run_ffmpeg(picture + sound + QStringList{u"-i"_s, ass, u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s}
                           + codecs
                           + QStringList{u"-c:s"_s, u"ass"_s, u"-attach"_s, fontFile, u"-metadata:s:t:0"_s,
                                         u"mimetype=application/x-truetype-font"_s, u"-attach"_s, jpeg,
                                         u"-metadata:s:t:1"_s, u"mimetype=image/jpeg"_s, source}));
    } else if (kind == "gopro"_L1) {
        const QString telemetry = dir.filePath(u"gpmd.bin"_s);
        QVERIFY(write_bytes(telemetry, QByteArray(20000, 'g')));
        // ffmpeg's MOV muxer writes the track a GoPro's MP4 has.
        source = dir.filePath(u"gopro.mov"_s);
        QVERIFY(run_ffmpeg(picture + sound + QStringList{u"-f"_s, u"data"_s, u"-i"_s, telemetry, u"-map"_s, u"0"_s,
                                                         u"-map"_s, u"1"_s, u"-map"_s, u"2"_s}
                           + codecs + QStringList{u"-c:d"_s, u"copy"_s, u"-tag:d"_s, u"gpmd"_s, source}));
    } else {
        source = dir.filePath(u"angles.mkv"_s);
        // Without the -map options ffmpeg would pick a single video stream and the second angle
        // would never reach the source.
        QVERIFY(run_ffmpeg(picture + QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x240:duration=1"_s}
                           + sound + QStringList{u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s} + codecs
                           + QStringList{source}));
    }
    CustomOptions options;
    options.container = container_named(fmt);
    options.keep_codec = copy;
    // The MP4 rows use the preset, which carries no options, so `copy` has an effect only in the
    // rows into another container.
    const PresetChoice choice = fmt == "mp4"_L1 ? PresetChoice{PresetKey::Hd, std::nullopt}
                                               : PresetChoice{PresetKey::Custom, options};
    const BatchResult result = run_batch({source}, RunRequest{choice, dir.filePath(u"out"_s), false});
    // QTEST compares with the column of that name in the current row. value(0) gives an empty
    // string when there is no message, so the comparison fails instead of reading past the end.
    QTEST(result.messages.value(0), "message");
    QTEST(stream_signature(result.outputs[0]), "streams");
}

void TestCopiesReal::a_cut_off_source_is_noted()
{
    // A phone's recording interrupted, a download stopped: the header tells the whole
    // length, the data ends halfway, and ffmpeg ends well all the same.
    QTemporaryDir dir;
    QStringList sources;
    for (const QString &name : {u"cut.mp4"_s, u"cut.mkv"_s}) {
        const QString path = dir.filePath(name);
        // An MP4's index normally stands at the end and would go with the half cut off, leaving
        // nothing to open; faststart moves it to the front. Matroska has its header there already.
        QVERIFY(make_clip(path, 320, 240, 6.0, name.endsWith(u".mp4"_s) ? QStringList{u"-movflags"_s, u"+faststart"_s}
                                                                            : QStringList()));
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
        sources << path;
    }
    const BatchResult result = run_batch(
        sources, RunRequest{PresetChoice{PresetKey::Short, std::nullopt}, dir.filePath(u"out"_s), false});
    // Checked first, because the loop indexes both entries.
    QCOMPARE(result.messages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The text stops before the last digit of the seconds, which depends on where the cut
        // falls; that digit is compared below with the length actually written.
        QVERIFY2(result.messages[i].startsWith(u"完成（源文件似乎不完整：只转换出 00:00:0"_s), qPrintable(result.messages[i]));
        QVERIFY2(result.messages[i].endsWith(u"原时长 00:00:06）"_s), qPrintable(result.messages[i]));
        const ClipFacts written = probe_streams(result.outputs[i]);
        QVERIFY(written.ok);
        // Half the bytes are not exactly half the time, so anything between one and five seconds
        // passes.
        QVERIFY2(written.duration > 1.0 && written.duration < 5.0, qPrintable(QString::number(written.duration)));
        // The message rounds down, as int() does: 2.96 s written must read 00:00:02.
        QVERIFY(result.messages[i].contains(u"只转换出 00:00:0%1"_s.arg(int(written.duration))));
    }
}

void TestCopiesReal::a_copy_of_a_damaged_source_is_red_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codecs");
    // VP9 as downloads have it, where this FFmpeg makes it; a camera's MPEG-4 everywhere.
    QTest::newRow("vp9") << u"damaged.webm"_s
                         << QStringList{u"-c:v"_s, u"libvpx-vp9"_s, u"-b:v"_s, u"300k"_s, u"-c:a"_s, u"libopus"_s};
    QTest::newRow("mpeg-4") << u"damaged.avi"_s << QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s};
}

void TestCopiesReal::a_copy_of_a_damaged_source_is_red()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codecs);
    QTemporaryDir dir;
    const QString clip = dir.filePath(name);
    if (!make_clip(clip, 320, 240, 3.0, codecs))
        QSKIP("This FFmpeg cannot make the clip.");
    // Bytes flipped all through its data, as on a failing card.
    QByteArray bytes = read_bytes(clip);
    // Starting at 4000 spares the headers, so the file still opens and the damage lies in its
    // data. One byte in 997 has all its bits inverted: in 100000 bytes that is 97 of them, at
    // 4000, 4997 and so on.
    for (qsizetype at = 4000; at < bytes.size(); at += 997)
        bytes[at] = char(bytes[at] ^ 0xff);
    QVERIFY(write_bytes(clip, bytes));
    const BatchResult result =
        run_batch({clip}, RunRequest{copy_into(Container::Mkv), dir.filePath(u"out"_s), false});
    // The copy itself can succeed on such data, since copying does not decode; the message speaks
    // of the output's picture, which fails to decode.
    QCOMPARE(result.messages, QStringList{u"转码失败: 输出文件的画面无法解码：源文件可能已损坏。"_s});
    // Its partial stays under its temporary name, as any failure's.
    QVERIFY(!QFileInfo::exists(result.outputs.first()));
    // chopped(4) takes off ".mkv", so damaged.mkv is looked for as damaged.mkv.part.
    QVERIFY(QFileInfo::exists(result.outputs.first().chopped(4) + u".mkv.part"_s));
}


// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestCopiesReal)
#include "tst_copies_real.moc"
