/*
 * Makes a film with two sounds and two subtitles, a phone clip with one sound ffmpeg cannot
 * decode, and a clip in four languages, then converts them in batches and reads the outputs back
 * with ffprobe. The subtitle and clip builders prepare the bytes that ffmpeg cannot make by
 * itself. streams_of() and tag() turn ffprobe's report into lists in stream order, which the tests
 * compare with their rows. Since outputs are matched to sources by position, the order of the list
 * given to run_batch matters.
 */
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

// Every sound and subtitle of a film, with its language, through the real ffmpeg.
class TestLanguagesReal : public QObject
{
    Q_OBJECT

private slots:
    void every_language_and_subtitle_is_kept_data();
    void every_language_and_subtitle_is_kept();
    void a_mov_keeps_every_language();
};

namespace {

// One display set of an HD-DVD/Blu-ray subtitle stream (a .sup file): a 16x4 block at
// `pts` (90 kHz), or the clearing of the screen.
QByteArray pgs_display_set(quint32 pts, bool show)
{
    // Every segment has the same header: the letters PG, two 32-bit times of which the second is
    // 0, the type, and a 16-bit length, all with the high byte first.
    const auto segment = [pts](char type, const QByteArray &data) {
        QByteArray bytes("PG");
        // Padding to eight hex digits gives exactly four bytes: 9000 is 2328 in hex and becomes 00
        // 00 23 28. Without it a short number would shift all that follows.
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
    // The window is sent in both cases; the palette and the picture below go only with a set that
    // shows something.
    sets += segment(0x17, hex("0100006400c800100004"));
    if (show) {
        sets += segment(0x14, hex("0000" "01eb8080ff"));
        // Four lines of 16 pixels of colour 1, each closed by its end of line.
        const QByteArray rle = hex("00900100 00").repeated(4);
        // QByteArray::fromHex skips the space in the line above, so each line of the picture takes
        // 5 bytes and the four together 20.
        QByteArray object = hex("00100004") + rle;
        // The length covers the 4 bytes of width and height as well as the pixel data: 4 + 20 =
        // 24, written in three bytes as 00 00 18.
        const int length = int(object.size());
        sets += segment(0x15, hex("000000c0") + char(length >> 16) + char((length >> 8) & 0xff) + char(length & 0xff)
                                  + object);
    }
    // An empty segment of this type closes the set, whether it shows or clears.
    return sets + segment(char(0x80), {});
}

// A film as downloads have it: Chinese and English sound with their titles, Chinese
// SubRip subtitles and English DVD ones.
bool make_film(const QString &path, const QString &scratch)
{
    const QString srt = scratch + u"/zh.srt"_s;
    const QString sup = scratch + u"/en.sup"_s;
    // The steps are chained, so ffmpeg runs only when both subtitle files are written. At 90 kHz
    // the picture subtitle appears at 9000 / 90000 = 0.1 seconds and is cleared at about 1.67,
    // inside the 2 seconds of film. The second sound has its default flag taken away, which the
    // test looks for again in the output.
    return write_bytes(srt, "1\n00:00:00,000 --> 00:00:01,500\n\xe4\xbd\xa0\xe5\xa5\xbd\n\n")
           && write_bytes(sup, pgs_display_set(9000, true) + pgs_display_set(150000, false))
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
    QByteArray bytes = read_bytes(path);
    // The last match belongs to the second sound, whose track is described after the first one's;
    // the first sound stays readable.
    const qsizetype entry = bytes.lastIndexOf("mp4a");
    const qsizetype description = bytes.indexOf("esds", entry);
    // Either name missing means the file is not laid out as expected, and patching it would damage
    // something else.
    if (entry < 0 || description < 0)
        return false;
    // Both names are replaced by others of four bytes, so no box size and no offset in the file
    // changes.
    bytes.replace(entry, 4, "apac");
    bytes.replace(description, 4, "free");
    return write_bytes(path, bytes);
}

// The streams of one type, as ffprobe reports them.
QList<QJsonObject> streams_of(const QString &path, const QString &type)
{
    QList<QJsonObject> found;
    // probe_entries asks only for what the tests compare: type, codec, tags and the default flag.
    const QJsonArray streams = probe_entries(path, u"stream=codec_type,codec_name:stream_tags:stream_disposition=default"_s)
                                   .value("streams"_L1)
                                   .toArray();
    for (const QJsonValue &stream : streams) {
        if (stream.toObject().value("codec_type"_L1).toString() == type)
            found << stream.toObject();
    }
    return found;
}

// A stream without tags, or without this one, gives an empty string, which then fails the
// comparison with the expected value.
QString tag(const QJsonObject &stream, const QString &key)
{
    return stream.value("tags"_L1).toObject().value(key).toString();
}

} // namespace

void TestLanguagesReal::every_language_and_subtitle_is_kept_data()
{
    QTest::addColumn<PresetChoice>("choice");
    QTest::addColumn<QString>("titleKey"); // where the container keeps a track's title
    QTest::addColumn<QStringList>("subtitles"); // codecs, then languages
    QTest::addColumn<QString>("filmNote");
    CustomOptions mkv;
    mkv.container = Container::Mkv;
    // The container is left as CustomOptions has it; the row below expects MP4 subtitles and the
    // MP4 note from it.
    CustomOptions copy;
    copy.keep_codec = true;
    QTest::newRow("short, mp4") << PresetChoice{PresetKey::Short, std::nullopt} << u"handler_name"_s
                                << QStringList{u"mov_text"_s, u"chi"_s} << u"（MP4 格式无法保存其中 1 条字幕，已略过）"_s;
    // MKV can hold picture subtitles, so both tracks stay and the film gets no note. In the MP4
    // rows the DVD subtitle is dropped and the note says so.
    QTest::newRow("custom, mkv") << PresetChoice{PresetKey::Custom, mkv} << u"title"_s
                                 << QStringList{u"subrip"_s, u"dvd_subtitle"_s, u"chi"_s, u"eng"_s} << QString();
    QTest::newRow("stream copy, mp4") << PresetChoice{PresetKey::Custom, copy} << u"handler_name"_s
                                      << QStringList{u"mov_text"_s, u"chi"_s}
                                      << u"（MP4 格式无法保存其中 1 条字幕，已略过）"_s;
}

void TestLanguagesReal::every_language_and_subtitle_is_kept()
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
    // Makes sure that ffprobe still lists the renamed sound. If it had vanished from the source, a
    // single sound in the output would prove nothing.
    QCOMPARE(streams_of(phone, u"audio"_s).size(), 2);

    // One batch with both sources: outputs[0] is the film's and outputs[1] the phone clip's.
    const BatchResult result = run_batch({film, phone}, RunRequest{choice, dir.filePath(u"out"_s), false});
    // An empty film note leaves just the word for finished. The phone clip's note is the same in
    // each row, stream copy included.
    QCOMPARE(result.messages,
             (QStringList{u"完成"_s + filmNote, u"完成（其中 1 条音轨本机 FFmpeg 无法读取，已略过）"_s}));

    const QList<QJsonObject> sounds = streams_of(result.outputs[0], u"audio"_s);
    QCOMPARE(sounds.size(), 2);
    QCOMPARE(tag(sounds[0], u"language"_s), u"chi"_s);
    QCOMPARE(tag(sounds[1], u"language"_s), u"eng"_s);
    // Titles are looked up under the row's key, because MP4 outputs carry them in handler_name and
    // MKV ones in title.
    QCOMPARE(tag(sounds[0], titleKey), u"国语"_s);
    QCOMPARE(tag(sounds[1], titleKey), u"English"_s);
    // The film was made with only the first sound flagged default, and the output has to keep it
    // so.
    QCOMPARE(sounds[0].value("disposition"_L1).toObject().value("default"_L1).toInt(), 1);
    QCOMPARE(sounds[1].value("disposition"_L1).toObject().value("default"_L1).toInt(), 0);
    // Filled in two passes to match the column's layout: all codecs first, then all languages. For
    // MKV that gives subrip, dvd_subtitle, chi, eng.
    QStringList kept;
    const QList<QJsonObject> texts = streams_of(result.outputs[0], u"subtitle"_s);
    for (const QJsonObject &subtitle : texts)
        kept << subtitle.value("codec_name"_L1).toString();
    for (const QJsonObject &subtitle : texts)
        kept << tag(subtitle, u"language"_s);
    QCOMPARE(kept, subtitles);
    QCOMPARE(streams_of(result.outputs[0], u"video"_s).size(), 1);

    // Only the readable sound is left, and the picture is still there.
    QCOMPARE(streams_of(result.outputs[1], u"audio"_s).size(), 1);
    QCOMPARE(streams_of(result.outputs[1], u"video"_s).size(), 1);
}

void TestLanguagesReal::a_mov_keeps_every_language()
{
    // Tools write either ISO 639-2 code of a language; MOV's table knows one of them.
    QTemporaryDir dir;
    const QString film = dir.filePath(u"languages.mkv"_s);
    QStringList args{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x120:duration=1"_s};
    const QStringList languages{u"fre"_s, u"deu"_s, u"zho"_s, u"eng"_s};
    // Input 0 is the picture, so the sounds become inputs 1 to 4, with tones of 300, 400, 500 and
    // 600 Hz.
    for (int i = 0; i < languages.size(); ++i)
        args << u"-f"_s << u"lavfi"_s << u"-i"_s << u"sine=duration=1:frequency=%1"_s.arg(300 + 100 * i);
    // Runs one step further than the other loops, as there is one input more than there are
    // languages.
    for (int i = 0; i <= languages.size(); ++i)
        args << u"-map"_s << QString::number(i);
    // Counts among the sounds alone, so a:0 is the first language although it comes from input 1.
    for (int i = 0; i < languages.size(); ++i)
        args << u"-metadata:s:a:%1"_s.arg(i) << u"language="_s + languages[i];
    QVERIFY(run_ffmpeg(args << u"-c:v"_s << u"mpeg4"_s << u"-c:a"_s << u"aac"_s << film));
    CustomOptions mov;
    mov.container = Container::Mov;
    const BatchResult result =
        run_batch({film}, RunRequest{PresetChoice{PresetKey::Custom, mov}, dir.filePath(u"out"_s), false});
    // No note may appear: a change of language code is not a loss to report.
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    QStringList kept;
    for (const QJsonObject &sound : streams_of(result.outputs[0], u"audio"_s))
        kept << tag(sound, u"language"_s);
    // The order stays and only the spelling changes: fre comes back as fra, deu as ger, zho as
    // chi, and eng as it was.
    QCOMPARE(kept, (QStringList{u"fra"_s, u"ger"_s, u"chi"_s, u"eng"_s}));
}

QTEST_GUILESS_MAIN(TestLanguagesReal)
#include "tst_languages_real.moc"
