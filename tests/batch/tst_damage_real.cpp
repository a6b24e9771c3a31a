#include "media_clips.h"
#include "real_batch.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Damaged = u"完成（源文件有损坏，转换结果中可能有几处画面停顿或没有声音）"_s;
const QString Undecodable = u"转码失败: 输出文件的画面无法解码：源文件可能已损坏。"_s;

// Overwrites `share` of the file from `from` (both shares of its size) with noise, as a
// failing card or an interrupted copy leaves it.
bool overwrite(const QString &path, double from, double share)
{
    QByteArray bytes = read_bytes(path);
    if (bytes.isEmpty())
        return false;
    QRandomGenerator noise(7);
    const qsizetype start = qsizetype(double(bytes.size()) * from);
    const qsizetype end = start + qsizetype(double(bytes.size()) * share);
    for (qsizetype at = start; at < end && at < bytes.size(); ++at)
        bytes[at] = char(noise.bounded(256));
    return write_bytes(path, bytes);
}

// Overwrites every `step`th of the sound's packets from `from` to `to` seconds, their
// block headers spared, so that the sound alone is damaged: the decoder, resyncing at
// the next frame, tells each damaged stretch once.
bool overwrite_sound(const QString &path, double from, double to, int step)
{
    const QJsonDocument report = QJsonDocument::fromJson(
        tool_output(system_ffprobe(), {u"-v"_s, u"error"_s, u"-select_streams"_s, u"a:0"_s, u"-show_entries"_s,
                                       u"packet=pts_time,pos,size"_s, u"-of"_s, u"json"_s, path})
            .toUtf8());
    QByteArray bytes = read_bytes(path);
    QRandomGenerator noise(7);
    int seen = 0;
    int damaged = 0;
    for (const QJsonValue &packet : report[u"packets"_s].toArray()) {
        const double time = packet[u"pts_time"_s].toString().toDouble();
        if (time < from || time >= to || seen++ % step != 0)
            continue;
        const qsizetype pos = packet[u"pos"_s].toString().toLongLong();
        const qsizetype size = packet[u"size"_s].toString().toLongLong();
        for (qsizetype at = pos + 4; at < pos + size && at < bytes.size(); ++at)
            bytes[at] = char(noise.bounded(256));
        ++damaged;
    }
    return damaged > 0 && write_bytes(path, bytes);
}

} // namespace

// Sources damaged inside or stating a false length, through the real ffmpeg: an encode
// is kept and says so, a copy whose picture no longer decodes is red, a healthy source
// stays plain, and a clock that jumps is not believed.
class TestDamageReal : public QObject
{
    Q_OBJECT

private slots:
    void damage_is_told_data();
    void damage_is_told();
    void a_damaged_sound_is_told();
    void a_clock_that_jumps_is_not_believed_data();
    void a_clock_that_jumps_is_not_believed();
    void fragments_whose_header_lies_are_not_believed();
    void a_slow_clip_keeps_its_length_data();
    void a_slow_clip_keeps_its_length();
};

void TestDamageReal::damage_is_told_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("share");
    QTest::addColumn<QString>("copyInto"); // empty: encoded
    QTest::addColumn<QString>("message");
    QTest::newRow("healthy, encoded") << u"clip.mp4"_s << 0.0 << 0.0 << QString() << u"完成"_s;
    QTest::newRow("healthy Matroska, copied") << u"clip.mkv"_s << 0.0 << 0.0 << u"mkv"_s << u"完成"_s;
    QTest::newRow("healthy, copied into MP4") << u"clip.mp4"_s << 0.0 << 0.0 << u"mp4"_s << u"完成"_s;
    // The movie box, at the end, stays whole: the player finds every frame, a third of
    // them noise.
    QTest::newRow("MP4 overwritten in its middle, encoded") << u"clip.mp4"_s << 0.35 << 0.3 << QString() << Damaged;
    QTest::newRow("MP4 overwritten in its first second, encoded")
        << u"clip.mp4"_s << 0.02 << 0.06 << QString() << Damaged;
    QTest::newRow("Matroska overwritten in its middle, encoded") << u"clip.mkv"_s << 0.35 << 0.3 << QString() << Damaged;
    // The demuxer skips what it cannot read: the copy is clean, with a gap.
    QTest::newRow("Matroska overwritten in its middle, copied")
        << u"clip.mkv"_s << 0.35 << 0.3 << u"mkv"_s << Damaged;
    // The noise itself is copied: players would show it.
    QTest::newRow("MP4 overwritten in its middle, copied") << u"clip.mp4"_s << 0.35 << 0.3 << u"mkv"_s << Undecodable;
    // Into MP4 too: the check reads the frames it skips, and most damage shows there.
    QTest::newRow("MP4 overwritten in its middle, copied into MP4")
        << u"clip.mp4"_s << 0.35 << 0.3 << u"mp4"_s << Undecodable;
}

void TestDamageReal::damage_is_told()
{
    QFETCH(QString, name);
    QFETCH(double, from);
    QFETCH(double, share);
    QFETCH(QString, copyInto);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString clip = dir.filePath(name);
    QVERIFY(make_clip(clip, 640, 360, 10.0));
    if (share > 0)
        QVERIFY(overwrite(clip, from, share));


    PresetChoice preset;
    if (!copyInto.isEmpty()) {
        CustomOptions options;
        options.container = copyInto == u"mp4"_s ? Container::Mp4 : Container::Mkv;
        options.keep_codec = true;
        preset = PresetChoice{PresetKey::Custom, options};
    }
    const BatchResult result = run_batch({clip}, RunRequest{preset, dir.filePath(u"out"_s), false});
    QCOMPARE(result.messages, QStringList{message});
    const QString output = result.outputs.first();
    if (message == Undecodable) {
        QVERIFY(!QFileInfo::exists(output));
        return;
    }
    // Kept whole: the picture and the sound over the source's length, but for a gap the
    // demuxer closed.
    const ClipFacts facts = probe_streams(output);
    QVERIFY2(facts.ok, qPrintable(output));
    QVERIFY(!facts.video_codec.isEmpty() && !facts.audio_codec.isEmpty());
    QVERIFY2(facts.duration > 6.5 && facts.duration < 10.5, qPrintable(QString::number(facts.duration)));
}

void TestDamageReal::a_damaged_sound_is_told()
{
    // MPEG audio beside a healthy picture, six frames of it noise: fewer broken frames
    // than a damaged picture gives, each told twice, as a missing header and a failed
    // decode.
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"clip.mkv"_s);
    QVERIFY(make_clip(clip, 320, 240, 10.0, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}));
    QVERIFY(overwrite_sound(clip, 3.0, 8.0, 32));
    const BatchResult result = run_batch({clip}, RunRequest{{}, dir.filePath(u"out"_s), false});
    QCOMPARE(result.messages, QStringList{Damaged});
}

void TestDamageReal::a_clock_that_jumps_is_not_believed_data()
{
    QTest::addColumn<QList<int>>("offsets"); // each 4-s segment's clock, in seconds
    QTest::addColumn<double>("cut"); // the share of the joined file kept
    QTest::addColumn<double>("plays"); // seconds
    QTest::newRow("a day on") << QList<int>{0, 86400} << 1.0 << 8.0;
    QTest::newRow("ten minutes on") << QList<int>{0, 600} << 1.0 << 8.0;
    QTest::newRow("a day back") << QList<int>{86400, 0} << 1.0 << 8.0;
    // One clock, cut off: its length is what it holds.
    QTest::newRow("cut off") << QList<int>{0} << 0.5 << 2.0;
}

void TestDamageReal::a_clock_that_jumps_is_not_believed()
{
    QFETCH(QList<int>, offsets);
    QFETCH(double, cut);
    QFETCH(double, plays);
    QTemporaryDir dir;
    // Camera segments joined as a user joins them, one after another.
    QByteArray joined;
    for (const int offset : std::as_const(offsets)) {
        const QString segment = dir.filePath(u"segment-%1.ts"_s.arg(offset));
        QVERIFY(make_clip(segment, 320, 240, 4.0, {u"-output_ts_offset"_s, QString::number(offset)}));
        joined += read_bytes(segment);
    }
    const QString clip = dir.filePath(u"joined.ts"_s);
    QVERIFY(write_bytes(clip, joined.left(qsizetype(double(joined.size()) * cut) / 188 * 188)));

    const PlanInputs inputs = probed_inputs({clip}, RunRequest{PresetChoice{}, dir.filePath(u"out"_s), false});
    const std::optional<double> listed = inputs.items.first().duration();
    QVERIFY(listed);
    QVERIFY2(std::abs(*listed - plays) < 0.5, qPrintable(QString::number(*listed)));
    const BatchResult result = run_batch({clip}, inputs.request);
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    const ClipFacts facts = probe_streams(result.outputs.first());
    QVERIFY2(std::abs(facts.duration - plays) < 0.5, qPrintable(QString::number(facts.duration)));
}

void TestDamageReal::fragments_whose_header_lies_are_not_believed()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"fragments.mp4"_s);
    QVERIFY(make_clip(clip, 320, 240, 1.0, {u"-movflags"_s, u"+frag_keyframe+empty_moov+default_base_moof"_s}));
    // Every length in its header "unknown", as some live writers leave it: ffprobe
    // states days.
    QByteArray bytes = read_bytes(clip);
    for (const auto &[type, offset] : {std::pair{"mvhd", 20}, std::pair{"mdhd", 20}, std::pair{"tkhd", 24}}) {
        for (qsizetype at = bytes.indexOf(type); at >= 0; at = bytes.indexOf(type, at + 4)) {
            QVERIFY(bytes[at + 4] == 0); // version 0: 32-bit lengths
            bytes.replace(at + offset, 4, QByteArray(4, char(0xff)));
        }
    }
    QVERIFY(write_bytes(clip, bytes));
    const double stated =
        probe_entries(clip, u"format=duration"_s).value("format"_L1).toObject().value("duration"_L1).toString().toDouble();
    QVERIFY2(stated > 3600, qPrintable(QString::number(stated)));

    const PlanInputs inputs = probed_inputs({clip}, RunRequest{PresetChoice{}, dir.filePath(u"out"_s), false});
    const std::optional<double> listed = inputs.items.first().duration();
    QVERIFY(listed);
    QVERIFY2(std::abs(*listed - 1.0) < 0.2, qPrintable(QString::number(*listed)));
    const BatchResult result = run_batch({clip}, inputs.request);
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    QVERIFY(std::abs(probe_streams(result.outputs.first()).duration - 1.0) < 0.2);
}

void TestDamageReal::a_slow_clip_keeps_its_length_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("picture"); // how the 16-s clip is recorded
    QTest::addColumn<QStringList>("trim"); // how it is then trimmed, copied; none: not at all
    // A time-lapse or a slide show, a frame a second, trimmed as phones and editors trim:
    // an edit list from within a picture group.
    QTest::newRow("a frame a second") << u"slow.mp4"_s << QStringList{u"-r"_s, u"1"_s, u"-g"_s, u"4"_s}
                                      << QStringList();
    QTest::newRow("a frame a second, trimmed")
        << u"slow.mp4"_s << QStringList{u"-r"_s, u"1"_s, u"-g"_s, u"4"_s}
        << QStringList{u"-ss"_s, u"2.2"_s, u"-t"_s, u"12.5"_s};
    // A screen recording that writes a frame only when something changes.
    QTest::newRow("sparse, of a variable rate")
        << u"sparse.mkv"_s
        << QStringList{u"-vf"_s, u"select='lt(mod(n,40),3)'"_s, u"-fps_mode"_s, u"vfr"_s, u"-c:v"_s, u"mpeg4"_s}
        << QStringList();
}

void TestDamageReal::a_slow_clip_keeps_its_length()
{
    QFETCH(QString, name);
    QFETCH(QStringList, picture);
    QFETCH(QStringList, trim);
    QTemporaryDir dir;
    QString clip = dir.filePath(name);
    QVERIFY(make_clip(clip, 320, 240, 16.0, picture));
    if (!trim.isEmpty()) {
        const QString trimmed = dir.filePath(u"trimmed-"_s + name);
        QVERIFY(run_ffmpeg(trim + QStringList{u"-i"_s, clip, u"-c"_s, u"copy"_s, trimmed}));
        clip = trimmed;
    }
    const double source = probe_streams(clip).duration;
    const BatchResult result = run_batch({clip}, RunRequest{PresetChoice{}, dir.filePath(u"out"_s), false});
    QCOMPARE(result.messages, QStringList{u"完成"_s});
    // Its last picture held as long as in the source: the same end, within a frame of the
    // output's 30 a second.
    const double output = probe_streams(result.outputs.first()).duration;
    const double shown = probe_entries(result.outputs.first(), u"stream=duration"_s)
                             .value("streams"_L1).toArray().first().toObject().value("duration"_L1).toString().toDouble();
    qInfo() << "source" << source << "output" << output << "its picture" << shown;
    QVERIFY2(std::abs(shown - source) <= 1.0 / 30 + 0.01, qPrintable(u"%1 against %2"_s.arg(shown).arg(source)));
}

QTEST_GUILESS_MAIN(TestDamageReal)
#include "tst_damage_real.moc"
