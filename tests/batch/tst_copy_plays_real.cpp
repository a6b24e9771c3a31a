#include "engine_types.h"
#include "media_clips.h"
#include "real_batch.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

BatchResult run_one(const QString &source, const PresetChoice &preset, const QTemporaryDir &dir)
{
    return run_batch({source}, RunRequest{preset, dir.filePath(u"out"_s), false});
}

QStringList files_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

// The first value after `key=` in ffmpeg's metadata print that passes `passes`, with the
// time of its frame; nothing when none does.
std::optional<double> first_time(const QString &printed, const QString &key, bool (*passes)(double))
{
    double time = -1;
    for (const QString &line : printed.split(u'\n')) {
        if (const qsizetype at = line.indexOf(u"pts_time:"_s); at >= 0)
            time = line.mid(at + 9).section(u' ', 0, 0).toDouble();
        else if (line.startsWith(key + u'=') && passes(line.mid(key.size() + 1).toDouble()))
            return time;
    }
    return std::nullopt;
}

// When the white flash shows and when the beep starts, in seconds of the output.
std::pair<std::optional<double>, std::optional<double>> flash_and_beep(const QString &path)
{
    const QString picture = tool_output(
        system_ffmpeg(), {u"-v"_s, u"error"_s, u"-nostdin"_s, u"-i"_s, path, u"-an"_s, u"-vf"_s,
                          u"signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-"_s, u"-f"_s, u"null"_s, u"-"_s});
    const QString sound = tool_output(
        system_ffmpeg(), {u"-v"_s, u"error"_s, u"-nostdin"_s, u"-i"_s, path, u"-vn"_s, u"-af"_s,
                          u"silencedetect=n=-30dB:d=0.02,ametadata=print:key=lavfi.silence_end:file=-"_s, u"-f"_s,
                          u"null"_s, u"-"_s});
    return {first_time(picture, u"lavfi.signalstats.YAVG"_s, [](double luma) { return luma > 200; }),
            first_time(sound, u"lavfi.silence_end"_s, [](double) { return true; })};
}

// Turns the first track of an MP4 by a quarter, as a phone held upright writes it: the
// track header's matrix, which ffmpeg reads as the picture's rotation.
bool turn_first_track(const QString &path)
{
    QByteArray bytes = read_bytes(path);
    const qsizetype header = bytes.indexOf("tkhd");
    if (header < 4 || bytes.at(header + 4) != 0) // a version 0 header only
        return false;
    // After the version and flags, two dates, the track, a reserved word, the duration,
    // eight reserved bytes, the layer, the group, the volume and two reserved bytes.
    const qsizetype matrix = header + 4 + 4 + 20 + 8 + 8;
    const quint32 quarter[9] = {0, 0x00010000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i)
        qToBigEndian(quarter[i], bytes.data() + matrix + 4 * i);
    return write_bytes(path, bytes);
}

const QString TurnLost = u"转码失败: %1 格式无法保存画面的旋转方向，直接保存后画面会横躺或倒置：请换用 MP4 或 MOV 格式，或取消“保持原编码”。"_s;
const QString TrimLost = u"转码失败: 此文件是剪辑过的片段，%1 格式直接保存会带回剪掉的画面，声音也可能对不上：请换用 MP4 或 MOV 格式，或取消“保持原编码”。"_s;

} // namespace

// A copy ("保持原编码") plays as its source plays, or is refused in our words before any
// ffmpeg starts: fixtures made with encoders every ffmpeg has, outputs measured.
class TestCopyPlaysReal : public QObject
{
    Q_OBJECT

private slots:
    void a_picture_the_container_cannot_hold_is_refused();
    void a_camera_sound_arrives_as_aac();
    void h264_from_matroska_copies_into_avi();
    void a_turned_clip_keeps_its_turn_or_is_refused_data();
    void a_turned_clip_keeps_its_turn_or_is_refused();
    void a_trimmed_clip_plays_from_its_trim_or_is_refused_data();
    void a_trimmed_clip_plays_from_its_trim_or_is_refused();
    void a_trim_at_one_frame_a_second_is_seen();
    void neither_picture_nor_sound_is_refused();
};

void TestCopyPlaysReal::a_picture_the_container_cannot_hold_is_refused()
{
    QTemporaryDir dir;
    const QString phone = dir.filePath(u"phone.3gp"_s);
    QVERIFY(make_clip(phone, 352, 288, 2.0, {u"-c:v"_s, u"h263"_s, u"-c:a"_s, u"aac"_s}));
    const BatchResult result = run_one(phone, copy_into(Container::Mp4), dir);
    QCOMPARE(result.messages,
             QStringList{u"转码失败: MP4 格式无法直接保存此文件的画面，请取消“保持原编码”或换用其他格式。"_s});
    QCOMPARE(files_in(dir.filePath(u"out"_s)), QStringList());
}

void TestCopyPlaysReal::a_camera_sound_arrives_as_aac()
{
    // A camera's MOV with 16-bit PCM: MP4 takes no PCM from ffmpeg 5.1's muxer.
    QTemporaryDir dir;
    const QString camera = dir.filePath(u"camera.mov"_s);
    QVERIFY(make_clip(camera, 320, 240, 2.0, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"pcm_s16le"_s}));
    const BatchResult result = run_one(camera, copy_into(Container::Mp4), dir);
    QCOMPARE(result.messages, QStringList{u"完成（MP4 格式无法直接保存其中 1 条音轨，已转换为 AAC）"_s});
    const ClipFacts facts = probe_streams(result.outputs[0]);
    QCOMPARE(facts.video_codec, u"mpeg4"_s);
    QCOMPARE(facts.audio_codec, u"aac"_s);
    QVERIFY2(qAbs(facts.duration - 2.0) < 0.1, qPrintable(QString::number(facts.duration)));
    QCOMPARE(decode_errors(result.outputs[0]), QString());
}

void TestCopyPlaysReal::h264_from_matroska_copies_into_avi()
{
    // Matroska and MP4 keep H.264 without the start codes AVI's muxer asks for.
    // x264 here, the LGPL OpenH264 in the Windows build.
    const QString encoder =
        tool_output(system_ffmpeg(), {u"-hide_banner"_s, u"-encoders"_s}).contains(u" libopenh264 "_s)
            ? u"libopenh264"_s
            : u"libx264"_s;
    QTemporaryDir dir;
    const QString webcam = dir.filePath(u"webcam.mkv"_s);
    QVERIFY(make_clip(webcam, 320, 240, 2.0, {u"-c:v"_s, encoder, u"-c:a"_s, u"aac"_s}));
    QCOMPARE(probe_streams(webcam).video_codec, u"h264"_s);
    const BatchResult result = run_one(webcam, copy_into(Container::Avi), dir);
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    const ClipFacts facts = probe_streams(result.outputs[0]);
    QCOMPARE(facts.video_codec, u"h264"_s);
    QCOMPARE(facts.audio_codec, u"aac"_s);
    QCOMPARE(decode_errors(result.outputs[0]), QString());
}

void TestCopyPlaysReal::a_turned_clip_keeps_its_turn_or_is_refused_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QString>("message");
    QTest::newRow("MP4 keeps it") << u"mp4"_s << u"完成"_s;
    QTest::newRow("MOV keeps it") << u"mov"_s << u"完成"_s;
    QTest::newRow("MKV would lose it") << u"mkv"_s << TurnLost.arg(u"MKV"_s);
    QTest::newRow("AVI would lose it") << u"avi"_s << TurnLost.arg(u"AVI"_s);
}

void TestCopyPlaysReal::a_turned_clip_keeps_its_turn_or_is_refused()
{
    QFETCH(QString, fmt);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString phone = dir.filePath(u"phone.mp4"_s);
    QVERIFY(make_clip(phone, 320, 240, 2.0, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s}));
    QVERIFY(turn_first_track(phone));
    const auto rotation = [](const QString &path) {
        const QJsonArray streams = probe_entries(path, u"stream_side_data=rotation"_s).value("streams"_L1).toArray();
        return streams.at(0)["side_data_list"_L1].toArray().at(0)["rotation"_L1].toInt();
    };
    QCOMPARE(qAbs(rotation(phone)), 90);

    const BatchResult result = run_one(phone, copy_into(container_named(fmt)), dir);
    QCOMPARE(result.messages, QStringList{message});
    if (message != u"完成"_s) {
        QCOMPARE(files_in(dir.filePath(u"out"_s)), QStringList());
        return;
    }
    QCOMPARE(rotation(result.outputs[0]), rotation(phone));
    QCOMPARE(decode_errors(result.outputs[0]), QString());
}

void TestCopyPlaysReal::a_trimmed_clip_plays_from_its_trim_or_is_refused_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QString>("message");
    QTest::newRow("MP4") << u"mp4"_s << u"完成"_s;
    QTest::newRow("MOV") << u"mov"_s << u"完成"_s;
    // Matroska would bring back the 3.3 s before the trim, AVI put the sound 2.35 s
    // ahead of the picture.
    QTest::newRow("MKV") << u"mkv"_s << TrimLost.arg(u"MKV"_s);
    QTest::newRow("AVI") << u"avi"_s << TrimLost.arg(u"AVI"_s);
}

void TestCopyPlaysReal::a_trimmed_clip_plays_from_its_trim_or_is_refused()
{
    QFETCH(QString, fmt);
    QFETCH(QString, message);
    // A flash and a beep at 5 s of an 8-s clip with one key frame, trimmed as phones and
    // editors trim without encoding again: from 3.3 s for 4 s, an edit list over the
    // frames since the key frame.
    QTemporaryDir dir;
    const QString film = dir.filePath(u"film.mp4"_s);
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=30:duration=8"_s, u"-f"_s,
                        u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=8"_s, u"-filter_complex"_s,
                        u"[0:v]drawbox=c=white:t=fill:enable='between(t,5,5.04)'[v];"
                        u"[1:a]volume=0:enable='not(between(t,5,5.2))'[a]"_s,
                        u"-map"_s, u"[v]"_s, u"-map"_s, u"[a]"_s, u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"3"_s, u"-g"_s,
                        u"300"_s, u"-c:a"_s, u"aac"_s, film}));
    const QString trimmed = dir.filePath(u"trimmed.mp4"_s);
    QVERIFY(run_ffmpeg({u"-ss"_s, u"3.3"_s, u"-t"_s, u"4"_s, u"-i"_s, film, u"-c"_s, u"copy"_s, trimmed}));
    const auto [sourceFlash, sourceBeep] = flash_and_beep(trimmed);
    QVERIFY(sourceFlash && sourceBeep);
    QVERIFY2(qAbs(*sourceFlash - 1.7) < 0.1, qPrintable(QString::number(*sourceFlash)));

    const BatchResult result = run_one(trimmed, copy_into(container_named(fmt)), dir);
    QCOMPARE(result.messages, QStringList{message});
    if (message != u"完成"_s) {
        QCOMPARE(files_in(dir.filePath(u"out"_s)), QStringList());
        return;
    }
    const ClipFacts facts = probe_streams(result.outputs[0]);
    QVERIFY2(qAbs(facts.duration - probe_streams(trimmed).duration) < 0.1, qPrintable(QString::number(facts.duration)));
    const auto [flash, beep] = flash_and_beep(result.outputs[0]);
    QVERIFY(flash && beep);
    QVERIFY2(qAbs(*flash - *sourceFlash) < 0.05, qPrintable(QString::number(*flash)));
    QVERIFY2(qAbs(*beep - *sourceBeep) < 0.05, qPrintable(QString::number(*beep)));
    QCOMPARE(decode_errors(result.outputs[0]), QString());
}

void TestCopyPlaysReal::a_trim_at_one_frame_a_second_is_seen()
{
    // A slide show of 13 frames, a key frame every five, trimmed by its first second: one
    // frame hidden, which Matroska would show again and put every frame a second late.
    QTemporaryDir dir;
    const QString slides = dir.filePath(u"slides.mp4"_s);
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=1:duration=13"_s, u"-c:v"_s,
                        u"mpeg4"_s, u"-g"_s, u"5"_s, slides}));
    const QString trimmed = dir.filePath(u"trimmed.mp4"_s);
    QVERIFY(run_ffmpeg({u"-ss"_s, u"1"_s, u"-i"_s, slides, u"-c"_s, u"copy"_s, trimmed}));
    QVERIFY2(qAbs(probe_streams(trimmed).duration - 12) < 0.1, "the fixture is no longer trimmed");

    QCOMPARE(run_one(trimmed, copy_into(Container::Mkv), dir).messages, QStringList{TrimLost.arg(u"MKV"_s)});
    QCOMPARE(files_in(dir.filePath(u"out"_s)), QStringList());
    const BatchResult kept = run_one(trimmed, copy_into(Container::Mp4), dir);
    QCOMPARE(kept.messages, QStringList{u"完成"_s});
    QVERIFY2(qAbs(probe_streams(kept.outputs[0]).duration - 12) < 0.1,
             qPrintable(QString::number(probe_streams(kept.outputs[0]).duration)));
}

void TestCopyPlaysReal::neither_picture_nor_sound_is_refused()
{
    QTemporaryDir dir;
    const QString subtitles = dir.filePath(u"subtitles.srt"_s);
    QVERIFY(write_bytes(subtitles, "1\n00:00:00,000 --> 00:00:02,000\nHello\n\n2\n00:00:02,000 --> 00:00:04,000\nWorld\n"));
    const QString film = dir.filePath(u"subtitles.mkv"_s);
    QVERIFY(run_ffmpeg({u"-i"_s, subtitles, u"-c:s"_s, u"srt"_s, film}));
    for (const PresetChoice &preset : {PresetChoice{PresetKey::Short, std::nullopt}, copy_into(Container::Mkv)}) {
        const BatchResult result = run_one(film, preset, dir);
        QCOMPARE(result.messages, QStringList{u"转码失败: 源文件中没有可以转换的视频或音频。"_s});
        QCOMPARE(files_in(dir.filePath(u"out"_s)), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestCopyPlaysReal)
#include "tst_copy_plays_real.moc"
