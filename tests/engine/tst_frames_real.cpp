/*
 * Runs the real ffmpeg on small clips generated for the purpose and checks the still frames that
 * come back. Each test makes its media in a shared temporary directory, probes it, passes the
 * probed streams and duration to the argument builders, and decodes the PNG that ffmpeg writes to
 * its standard output. Size, colour, mean saturation and mean lightness then tell whether the
 * right picture was taken. The engine's capabilities are detected once, before the tests, because
 * the frame arguments are built from them.
 */
#include "command/frame_command.h"
#include "media_clips.h"
#include "command/picture_filters.h"
#include "probe_wait.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What ffmpeg writes to its standard output for these arguments; its standard error
// goes to `standardError` when asked for.
QByteArray ffmpeg_output(const QStringList &args, QByteArray *standardError = nullptr)
{
    QProcess ffmpeg;
    ffmpeg.start(system_ffmpeg(), args);
    // A run has 60 seconds. On a timeout or a non-zero exit code the errors are only logged and
    // whatever was written is still returned, so callers notice a failure through a null image or
    // empty output.
    const bool ended = ffmpeg.waitForFinished(60000);
    const QByteArray errors = ffmpeg.readAllStandardError();
    if (!ended || ffmpeg.exitCode() != 0)
        qWarning() << "ffmpeg failed:" << errors;
    if (standardError)
        *standardError = errors;
    return ffmpeg.readAllStandardOutput();
}

// Averages HSL lightness over all pixels, from 0 for black to 1 for white. The image must not be
// null: with no pixels this would divide zero by zero.
double mean_lightness(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).lightnessF();
    }
    return sum / (double(image.width()) * image.height());
}

double mean_saturation(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).hsvSaturationF();
    }
    return sum / (double(image.width()) * image.height());
}

} // namespace

// The list's frames made by the real ffmpeg: upright, in normal colours, and a sound
// file's cover.
class TestFramesReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void a_rotated_clip_gives_an_upright_frame();
    void an_hdr_clip_gives_the_colours_of_its_conversion();
    void a_sound_file_gives_its_cover();
    void a_frame_that_shows_little_is_sought_further_on_data();
    void a_frame_that_shows_little_is_sought_further_on();

private:
    // The frame of `path` as the list gets it.
    QImage frame_of(const QString &path);

    // Shared by all tests and deleted together with the test object, so each clip needs a file
    // name of its own.
    QTemporaryDir m_dir;
    EngineCapabilities m_engine;
};

void TestFramesReal::initTestCase()
{
    m_engine = detect_engine_and_wait(system_ffmpeg());
}

// Goes the whole way from probe to decoded picture. A null image comes back when the probe fails,
// when there are no arguments to run, or when ffmpeg's output does not decode as a PNG.
QImage TestFramesReal::frame_of(const QString &path)
{
    const std::optional<ProbeResult> probe = probe_and_wait(path);
    if (!probe)
        return {};
    const QStringList args = frame_arguments(m_engine, probe->streams, probe->duration, path);
    return args.isEmpty() ? QImage() : QImage::fromData(ffmpeg_output(args), "PNG");
}

void TestFramesReal::a_rotated_clip_gives_an_upright_frame()
{
    const QString plain = m_dir.filePath(u"plain.mp4"_s);
    const QString turned = m_dir.filePath(u"turned.mp4"_s);
    QVERIFY(make_clip(plain, 320, 180, 1.0));
    // As a phone held upright writes it: a landscape picture and a display rotation.
    QVERIFY(run_ffmpeg({u"-i"_s, plain, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s, u"rotate=90"_s, turned}));
    const QImage frame = frame_of(turned);
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.size(), QSize(180, 320));
    QCOMPARE(frame_of(plain).size(), QSize(320, 180));
}

void TestFramesReal::an_hdr_clip_gives_the_colours_of_its_conversion()
{
    if (!m_engine.toneMapping)
        QSKIP("this ffmpeg cannot tone-map");
    // A colourful picture tagged PQ: shown as it stands, its colours would be washed out.
    const QString hdr = m_dir.filePath(u"hdr.mkv"_s);
    QVERIFY(make_clip(hdr, 320, 180, 2.0,
                      {u"-c:v"_s, u"ffv1"_s, u"-pix_fmt"_s, u"yuv420p10le"_s, u"-color_trc"_s, u"smpte2084"_s,
                       u"-color_primaries"_s, u"bt2020"_s, u"-colorspace"_s, u"bt2020nc"_s}));
    const std::optional<ProbeResult> probe = probe_and_wait(hdr);
    QVERIFY(probe && !probe->streams.isEmpty());
    // The clip lasts 2 s, and this frame is held against the one at 0.2 s, a tenth of the way in.
    const QImage frame = frame_of(hdr);
    QVERIFY(!frame.isNull());
    // The conversion's picture at the same moment, through the conversion's tone mapping.
    const QImage converted = QImage::fromData(
        ffmpeg_output({u"-v"_s, u"error"_s, u"-ss"_s, u"0.2"_s, u"-i"_s, hdr, u"-frames:v"_s, u"1"_s, u"-vf"_s,
                       tone_map_filter(probe->streams.first()) + u",scale=320:180"_s, u"-c:v"_s, u"png"_s,
                       u"-f"_s, u"image2pipe"_s, u"-"_s}),
        "PNG");
    const QImage untouched = QImage::fromData(ffmpeg_output({u"-v"_s, u"error"_s, u"-ss"_s, u"0.2"_s, u"-i"_s, hdr,
                                                             u"-frames:v"_s, u"1"_s, u"-c:v"_s, u"png"_s, u"-f"_s,
                                                             u"image2pipe"_s, u"-"_s}),
                                              "PNG");
    QVERIFY(!converted.isNull() && !untouched.isNull());
    const double got = mean_saturation(frame);
    const double expected = mean_saturation(converted);
    qInfo() << "saturation: frame" << got << "conversion" << expected << "untouched" << mean_saturation(untouched);
    // Mean saturations are compared, not pixels, and a gap below 0.02 on a scale from 0 to 1 is
    // accepted.
    QVERIFY2(std::abs(got - expected) < 0.02, qPrintable(u"frame %1, conversion %2"_s.arg(got).arg(expected)));
}

void TestFramesReal::a_sound_file_gives_its_cover()
{
    const QString cover = m_dir.filePath(u"cover.png"_s);
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=red:size=200x100"_s, u"-frames:v"_s, u"1"_s, cover}));
    const QString song = m_dir.filePath(u"song.m4a"_s);
    // Input 0 is the sound and input 1 the cover. Both are mapped explicitly, and the attached_pic
    // disposition marks the picture as a cover instead of an ordinary video track.
    QVERIFY(run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=2"_s, u"-i"_s, cover, u"-map"_s, u"0"_s,
                        u"-map"_s, u"1"_s, u"-c:a"_s, u"aac"_s, u"-c:v"_s, u"png"_s, u"-disposition:v"_s,
                        u"attached_pic"_s, song}));
    const QImage frame = frame_of(song);
    QVERIFY(!frame.isNull());
    // The 200x100 cover is scaled up to a width of 320 with its 2:1 shape kept, which gives 160
    // rows; the pixel checked next is its centre.
    QCOMPARE(frame.size(), QSize(320, 160));
    const QColor middle = frame.pixelColor(160, 80);
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
    // A sound file without one has nothing to show.
    const QString bare = m_dir.filePath(u"bare.m4a"_s);
    QVERIFY(make_audio_clip(bare));
    QVERIFY(frame_of(bare).isNull());
}

void TestFramesReal::a_frame_that_shows_little_is_sought_further_on_data()
{
    // `picture` is an ffmpeg filter, `little` whether the first frame should count as showing
    // little, and `later` whether the second search should deliver a frame.
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("little");
    QTest::addColumn<bool>("later");
    QTest::newRow("a picture") << u"null"_s << false << false;
    // Black until 2 s, where the tenth is: the key frame at 0 is black too.
    QTest::newRow("a fade from black") << u"fade=in:st=2:d=1"_s << true << true;
    // White shows as little as black does, so darkness alone does not decide. No later moment is
    // any better here, so the second search must end with empty output.
    QTest::newRow("one flat colour throughout") << u"drawbox=c=white:t=fill"_s << true << false;
}

void TestFramesReal::a_frame_that_shows_little_is_sought_further_on()
{
    QFETCH(QString, picture);
    QFETCH(bool, little);
    QFETCH(bool, later);
    // The row's name gives the file name, "a fade from black" becoming a-fade-from-black.mp4, so
    // rows do not overwrite each other's clips.
    const QString clip = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".mp4"_s);
    QVERIFY(make_clip(clip, 320, 180, 12.0, {u"-vf"_s, picture}));
    const std::optional<ProbeResult> probe = probe_and_wait(clip);
    QVERIFY(probe);

    QByteArray figures;
    // The figures are what ffmpeg wrote to its standard error in the same run that made the
    // picture, so one run gives both the frame and the means to judge it.
    const QImage first = QImage::fromData(
        ffmpeg_output(frame_arguments(m_engine, probe->streams, probe->duration, clip), &figures), "PNG");
    QVERIFY(!first.isNull());
    QCOMPARE(frame_shows_little(figures), little);
    if (!little)
        return;
    const QByteArray png = ffmpeg_output(later_frame_arguments(m_engine, probe->streams, probe->duration, clip));
    QCOMPARE(!png.isEmpty(), later);
    if (later) {
        const QImage found = QImage::fromData(png, "PNG");
        QCOMPARE(found.size(), first.size());
        qInfo() << "lightness: first" << mean_lightness(first) << "later" << mean_lightness(found);
        // The fade runs from 2 s to 3 s. A tenth of the 12 s clip is 1.2 s, where the picture is
        // still black, so the first frame must be dark and the later one must come from after the
        // fade has begun.
        QVERIFY(mean_lightness(first) < 0.05);
        QVERIFY(mean_lightness(found) > 0.2);
    }
}

QTEST_GUILESS_MAIN(TestFramesReal)
#include "tst_frames_real.moc"
