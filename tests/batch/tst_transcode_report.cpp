/*
 * Checks how the text of a transcode becomes what the user reads, without running a process.
 * Progress lines go through ProgressTracker, which turns times into percentages. Error output is
 * cut into lines, one telling line is picked from them, and known_cause() maps the same lines to a
 * cause whose sentence goes into the status cell. Most tests are tables: Qt Test calls the slot
 * ending in _data first, then the slot of the same name once for each row, which reads its columns
 * with QFETCH and QTEST. The recorded failures are read from resource files named by their rows.
 */
#include "batch_texts.h"
#include "failure_reason.h"
#include "process/line_splitter.h"
#include "run/item_job.h"
#include "run/transcode_report.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The plain sentence for what the lines name; empty where they name no common cause.
QString explanation_of(const QStringList &errorLines, const SourceFacts &source = {})
{
    // The container name is an argument, not something read from the lines, so a sentence that
    // names the container says MP4 here whatever muxer the lines mention.
    const std::optional<ItemFailure> cause = known_cause(errorLines, source, u"MP4"_s);
    return cause ? failure_sentence(*cause) : QString();
}

} // namespace

class TestTranscodeReport : public QObject
{
    Q_OBJECT

private slots:
    void progress_data();
    void progress();
    void line_splitting();
    void error_tail_text_data();
    void error_tail_text();
    void summary();
    void failure_reasons_data();
    void failure_reasons();
    void recorded_failures_data();
    void recorded_failures();
    void a_missing_decoder_is_named_data();
    void a_missing_decoder_is_named();
    void last_line_without_a_line_end_is_kept();
};

void TestTranscodeReport::progress_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<double>>("reported");

    // The percentage is the time in microseconds over the duration: 2500000 of 10 seconds gives
    // 25. Spaces around a line do not matter, progress=continue reports nothing, and progress=end
    // reports 100.
    QTest::newRow("rising values") << 10.0
                                   << QStringList{u"frame=1"_s, u"out_time_us=1000000"_s, u"progress=continue"_s,
                                                  u"  out_time_us=2500000 "_s, u"progress=end"_s}
                                   << QList<double>{10.0, 25.0, 100.0};
    // Seven lines give two reports. The first 3000000 gives 30, its repeat and the lower 2000000
    // give nothing, and 4000000.5 is refused as no integer although it would be 40. Only 5000000
    // rises again, to 50.
    QTest::newRow("negative, repeated, falling, not integers")
        << 10.0
        << QStringList{u"out_time_us=-23220"_s, u"out_time_us=N/A"_s, u"out_time_us=3000000"_s, u"out_time_us=3000000"_s,
                       u"out_time_us=2000000"_s, u"out_time_us=4000000.5"_s, u"out_time_us=5000000"_s}
        << QList<double>{30.0, 50.0};
    // Two seconds of one would be 200 percent and is held at 99, since 100 is kept for the end.
    // The third second is held at 99 too and so is no rise, while a repeated progress=end reports
    // 100 each time.
    QTest::newRow("beyond the duration stays at 99") << 1.0
                                                     << QStringList{u"out_time_us=2000000"_s, u"out_time_us=3000000"_s,
                                                                    u"progress=end"_s, u"progress=end"_s}
                                                     << QList<double>{99.0, 100.0, 100.0};
    // A duration of 0 gives nothing to divide by, so times are ignored and only the end reports.
    QTest::newRow("no duration: only the end") << 0.0 << QStringList{u"out_time_us=5000000"_s, u"progress=end"_s}
                                               << QList<double>{100.0};
}

void TestTranscodeReport::progress()
{
    QFETCH(double, duration);
    QFETCH(QStringList, lines);
    // One tracker takes the whole row in order, because whether a line is reported depends on the
    // values before it.
    ProgressTracker tracker(duration);
    QList<double> reported;
    for (const QString &line : lines) {
        if (const std::optional<double> pct = tracker.feed(line))
            reported << *pct;
    }
    QTEST(reported, "reported");
}

void TestTranscodeReport::line_splitting()
{
    // The same splitter takes all the pushes below: what one push leaves unfinished is completed
    // by the next, so their order matters.
    LineSplitter splitter;
    QCOMPARE(splitter.push("a=1\nb="), QStringList{u"a=1"_s});
    // A CR at the end of a chunk may be the first half of a CR LF, so "b=2" is held back until the
    // next byte is known.
    QCOMPARE(splitter.push("2\r"), QStringList());
    // The LF completes the CR LF and yields one line, not a blank one besides. A CR followed by
    // another character ends a line by itself. The three bytes e4 b8 ad are one UTF-8 character,
    // and the stray ff becomes the replacement character instead of spoiling the line.
    QCOMPARE(splitter.push("\nc=3\rd=\xe4\xb8\xad\xff\n"), (QStringList{u"b=2"_s, u"c=3"_s, u"d=中\ufffd"_s}));
    QCOMPARE(splitter.push("progress=end"), QStringList());
    // Only finish() hands out text that never got a line end, so it has to be called once the
    // output is over.
    QCOMPARE(splitter.finish(), QStringList{u"progress=end"_s});
}

void TestTranscodeReport::error_tail_text_data()
{
    QTest::addColumn<QString>("stderrText");
    QTest::addColumn<QString>("tail");
    // 200 + 120 characters, of which the last 120 are expected. They take three bytes each in
    // UTF-8, so a limit counted in bytes would keep only 40 of them.
    const QString longLine = QString(200, u'a') + QString(120, u'错');
    QTest::newRow("blank") << u" \n\t\r\n "_s << QString();
    // Blank lines after the message are passed over; the tail is the last line that holds text.
    QTest::newRow("last line") << u"frame=1\nConversion failed!\n\n"_s << u"Conversion failed!"_s;
    QTest::newRow("CR line ends") << u"a\rb: No such file\r"_s << u"b: No such file"_s;
    QTest::newRow("320 characters, last 120 kept as code points") << u"first\n"_s + longLine << QString(120, u'错');
    // U+2028, U+0085 and U+001C end a line just as LF does, and the trailing vertical tab does not
    // become part of the tail.
    QTest::newRow("unicode line separators") << u"x\u2028y\u0085z\u001ctail\x0b"_s << u"tail"_s;
    // 130 + 2 characters are 132 code points but 134 UTF-16 units. Keeping 120 code points leaves
    // 118 letters and both emoji; counting units would leave only 116 letters.
    QTest::newRow("astral characters count once") << QString(130, QChar(u'x')) + QString::fromUcs4(U"😀😀", 2)
                                                  << QString(118, QChar(u'x')) + QString::fromUcs4(U"😀😀", 2);
    QTest::newRow("leading space of a single line") << u"   lonely"_s << u"lonely"_s;
}

void TestTranscodeReport::error_tail_text()
{
    QFETCH(QString, stderrText);
    QTEST(error_tail(stderrText), "tail");
}

void TestTranscodeReport::summary()
{
    // The first number counts the items that ended and the second those that failed, so the
    // successes are their difference: 3 and 1 give 2. The part about failures is left out when
    // there are none.
    QCOMPARE(run_summary(0, 0, false), u"处理完成：成功 0 个"_s);
    QCOMPARE(run_summary(3, 1, false), u"处理完成：成功 2 个，失败 1 个"_s);
    QCOMPARE(run_summary(2, 1, true), u"处理完成：成功 1 个，失败 1 个（已取消）"_s);
    QCOMPARE(run_summary(1, 0, true), u"处理完成：成功 1 个（已取消）"_s);
}

void TestTranscodeReport::failure_reasons_data()
{
    QTest::addColumn<QStringList>("errorLines"); // as recorded from ffmpeg 5.1
    QTest::addColumn<QString>("shown"); // after "转码失败: "
    QTest::addColumn<QString>("explanation");

    // The telling line is not the last one: the progress lines, the size summary and "Conversion
    // failed!" are passed over. The address in "[mp4 @ 0x5581]" is dropped, since it differs from
    // run to run.
    QTest::newRow("disk full, among progress lines")
        << QStringList{u"frame=  120 fps= 60 q=28.0 size=    1024kB time=00:00:04.00 bitrate=2097.2kbits/s"_s,
                       u"[mp4 @ 0x5581] Error writing trailer: No space left on device"_s,
                       u"frame=  121 fps= 60 q=-1.0 Lsize=    1024kB time=00:00:04.00"_s,
                       u"video:1000kB audio:20kB subtitle:0kB other streams:0kB global headers:0kB"_s,
                       u"Conversion failed!"_s}
        << u"[mp4] Error writing trailer: No space left on device"_s
        << u"磁盘空间已满：请清理输出文件夹所在的磁盘，或换一个输出文件夹后重试。"_s;
    // The two lines about the input's format and the filters only follow from the decoding error,
    // so the choice goes back past them to the line that names it.
    QTest::newRow("damaged source, before ffmpeg's way out")
        << QStringList{u"[vp9 @ 0x55] Invalid frame marker"_s,
                       u"Error while decoding stream #0:0: Invalid data found when processing input"_s,
                       u"Cannot determine format of input stream 0:0 after EOF"_s,
                       u"Error marking filters as finished"_s, u"Conversion failed!"_s}
        << u"Error while decoding stream #0:0: Invalid data found when processing input"_s
        << u"源文件已损坏，或其中的视频格式无法解码。"_s;
    QTest::newRow("no permission")
        << QStringList{u"/out/a_转码.mp4.part: Permission denied"_s} << u"/out/a_转码.mp4.part: Permission denied"_s
        << u"没有权限：无法读取源文件或写入输出文件夹，请换一个输出文件夹后重试。"_s;
    QTest::newRow("no stream") << QStringList{u"Output file #0 does not contain any stream"_s}
                               << u"Output file #0 does not contain any stream"_s
                               << u"源文件中没有可以转换的视频或音频。"_s;
    QTest::newRow("name too long") << QStringList{u"/out/x.part: File name too long"_s}
                                   << u"/out/x.part: File name too long"_s
                                   << u"文件名或路径太长：请缩短源文件名，或换一个层级更浅的输出文件夹。"_s;
    QTest::newRow("encoder missing") << QStringList{u"Unknown encoder 'libopenh264'"_s}
                                     << u"Unknown encoder 'libopenh264'"_s
                                     << u"所需的编码器不可用：请使用随程序附带的 FFmpeg。"_s;
    // Only the address in the leading bracket is cut; the one after "this =" stays. The two later
    // encoder lines tell less and are passed over. The result has 116 characters and so escapes
    // the cut to 120.
    QTest::newRow("picture too small for OpenH264")
        << QStringList{u"[libopenh264 @ 0000000000c99340] [OpenH264] this = 0x0000000000cdae60, Error:Don't support "
                       u"width(2) or height(2) which is less than 16!"_s,
                       u"[libopenh264 @ 0000000000c99340] EncodeFrame failed"_s,
                       u"Error submitting video frame to the encoder"_s}
        << u"[libopenh264] [OpenH264] this = 0x0000000000cdae60, Error:Don't support width(2) or height(2) which is less "
           u"than 16!"_s
        << u"画面太小：宽或高不到 16 像素，转码引擎无法处理。"_s;
    QTest::newRow("any other cause has no sentence")
        << QStringList{u"[aac @ 0x1] Too many channels"_s, u"Conversion failed!"_s}
        << u"[aac] Too many channels"_s << QString();
    // Without its address the line has 124 characters, so the limit of 120 cuts the first four,
    // "[lib". The note about frames left in the queue comes later but names no cause, so it does
    // not win.
    QTest::newRow("a queue note after the cause")
        << QStringList{u"[libopenh264 @ 0x2b40] [OpenH264] this = 0x0, Error:CWelsH264SVCEncoder::InitializeExt(), "
                       u"invalid iPicWidth= 2627 or iPicHeight= 1627"_s,
                       u"Error initializing output stream 0:0 -- Error while opening encoder for output stream #0:0 - "
                       u"maybe incorrect parameters such as bit_rate, rate, width or height"_s,
                       u"[aac @ 0x2b41] 2 frames left in the queue on closing"_s, u"Conversion failed!"_s}
        << u"openh264] [OpenH264] this = 0x0, Error:CWelsH264SVCEncoder::InitializeExt(), invalid iPicWidth= 2627 or "
           u"iPicHeight= 1627"_s
        << QString();
    // "Error while filtering" is too general to win over a more telling line, yet better than
    // none. The stream mapping and "Conversion failed!" are not even a fallback.
    QTest::newRow("a generic line when nothing says more")
        << QStringList{u"  Stream #0:0 -> #0:0 (h264 (native) -> h264 (libx264))"_s,
                       u"Error while filtering: Cannot allocate memory "_s, u"Conversion failed!"_s}
        << u"Error while filtering: Cannot allocate memory"_s << QString();
    // With nothing worth showing, both results are empty, and it is up to the caller to put some
    // text in their place.
    QTest::newRow("only generic lines") << QStringList{u"Conversion failed!"_s, QString()} << QString() << QString();
}

void TestTranscodeReport::failure_reasons()
{
    QFETCH(QStringList, errorLines);
    QTEST(telling_error_line(errorLines), "shown");
    QTEST(explanation_of(errorLines), "explanation");
}

void TestTranscodeReport::recorded_failures_data()
{
    // The last lines of ffmpeg 5.1's standard error, recorded from real failures of the
    // program's own commands.
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("shown"); // ffmpeg's line, the row's tooltip
    QTest::addColumn<QString>("explanation"); // the row's text after "转码失败: " where not empty

    // No known cause fits here, so the empty explanation makes the row show ffmpeg's own line.
    QTest::newRow("odd size") << u"odd-size"_s << u"[libx264] width not divisible by 2 (161x121)"_s << QString();
    // These rows are judged without facts about the source, so the sentence cannot say whether
    // picture or sound is meant; the table of missing decoders below supplies those facts.
    QTest::newRow("unknown decoder") << u"unknown-decoder"_s << u"Decoder (codec none) not found for input stream #0:0"_s
                                     << u"这台电脑的转码引擎不支持这个文件的视频或音频格式。"_s;
    QTest::newRow("corrupt stream") << u"corrupt-stream"_s
                                    << u"Error while decoding stream #0:0: Invalid data found when processing input"_s
                                    << FailureText::DamagedSource;
    QTest::newRow("disk full") << u"disk-full"_s
                               << u"Error closing file /media/user/U盘/out/a_转码.mp4.part: No space left on device"_s
                               << FailureText::DiskFull;
    QTest::newRow("read-only folder") << u"read-only-folder"_s << u"/media/user/光盘/a_转码.mp4.part: Read-only file system"_s
                                      << FailureText::ReadOnlyVolume;
    QTest::newRow("missing encoder") << u"missing-encoder"_s << u"Unknown encoder 'libopenh264'"_s
                                     << FailureText::EncoderMissing;
    QTest::newRow("unsupported subtitle")
        << u"unsupported-subtitle"_s
        << u"[mp4] Could not find tag for codec hdmv_pgs_subtitle in stream #2, codec not currently supported in container"_s
        << FailureText::MuxerRefused.arg(u"MP4"_s);
    QTest::newRow("invalid argument")
        << u"invalid-argument"_s
        << u"[mp4] Could not find tag for codec pcm_s16le in stream #1, codec not currently supported in container"_s
        << FailureText::MuxerRefused.arg(u"MP4"_s);
    QTest::newRow("not media") << u"not-media"_s << u"/home/user/视频/notes.mp4: Invalid data found when processing input"_s
                               << FailureText::DamagedSource;
    QTest::newRow("truncated") << u"truncated"_s << u"/home/user/视频/truncated.mp4: Invalid data found when processing input"_s
                               << FailureText::DamagedSource;
    QTest::newRow("cover art in an audio file")
        << u"cover-art-audio"_s
        << u"[mp4] Could not find tag for codec h264 in stream #0, codec not currently supported in container"_s
        << FailureText::MuxerRefused.arg(u"MP4"_s);
    // The muxer in the recording is matroska, yet MP4 is expected in the sentence, because the
    // name comes from the call and not from the line.
    QTest::newRow("a muxer that does not yet take a codec")
        << u"matroska-rv10"_s << u"[matroska] The Matroska muxer does not yet support muxing rv10"_s
        << FailureText::MuxerRefused.arg(u"MP4"_s);
    QTest::newRow("packets without timestamps")
        << u"matroska-no-timestamps"_s << u"[matroska] Can't write packet with unknown timestamp"_s
        << FailureText::MuxerRefused.arg(u"MP4"_s);
}

void TestTranscodeReport::recorded_failures()
{
    QFETCH(QString, recording);
    // The row's first column is the name of a resource file, so a new row needs a recording of
    // that name built into the test.
    QFile file(u":/ffmpeg-failures/%1.txt"_s.arg(recording));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(recording));
    FailureDetails details;
    // Cut to the number of lines an ItemJob keeps, so that the telling line is sought among the
    // same lines as in a run.
    details.errorLines = last_error_lines(file.readAll(), ItemJob::ErrorLinesKept);
    details.tellingLine = telling_error_line(details.errorLines);
    QTEST(details.tellingLine, "shown");
    QTEST(explanation_of(details.errorLines), "explanation");
    QFETCH(QString, explanation);
    QFETCH(QString, shown);
    ItemState failed{ItemPhase::Failed};
    // An unknown cause falls back to FfmpegLine, which carries the line itself as its text. For
    // the odd size the cell then reads "转码失败: " followed by the libx264 line; where a cause is
    // known, its sentence follows instead.
    failed.failure = known_cause(details.errorLines, {}, u"MP4"_s).value_or(ItemFailure{FailureCause::FfmpegLine, shown});
    QCOMPARE(status_cell(failed).text, u"转码失败: "_s + (explanation.isEmpty() ? shown : explanation));
}

void TestTranscodeReport::a_missing_decoder_is_named_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("codec"); // ffprobe's name of stream #0:1
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("explanation");
    const int video = int(StreamFacts::Type::Video);
    const int audio = int(StreamFacts::Type::Audio);
    // The line always names stream #0:1, so the test has to put the stream in question at index 1.
    const QString missing = u"Decoder (codec %1) not found for input stream #0:1"_s;
    // Neither ffmpeg's "none" nor ffprobe's "unknown" names the codec, so the tag dav1 decides.
    QTest::newRow("Dolby Vision AV1, known by its code") << missing.arg(u"none"_s) << u"unknown"_s << u"dav1"_s
                                                         << video << u"这台电脑的转码引擎不支持 AV1 视频。"_s;
    QTest::newRow("named by ffmpeg") << missing.arg(u"hevc"_s) << u"hevc"_s << u"hvc1"_s << video
                                     << u"这台电脑的转码引擎不支持 HEVC（H.265）视频。"_s;
    QTest::newRow("spatial audio") << missing.arg(u"none"_s) << QString() << u"apac"_s << audio
                                   << u"这台电脑的转码引擎不支持苹果空间音频。"_s;
    // With a tag that tells nothing, only the stream's type is left to choose between the picture
    // and the sound sentence.
    QTest::newRow("an unknown video") << missing.arg(u"none"_s) << QString() << u"abcd"_s << video
                                      << u"这台电脑的转码引擎不支持这个文件的视频格式。"_s;
    QTest::newRow("an unknown sound") << missing.arg(u"none"_s) << QString() << u"abcd"_s << audio
                                      << u"这台电脑的转码引擎不支持这个文件的音频格式。"_s;
}

void TestTranscodeReport::a_missing_decoder_is_named()
{
    QFETCH(QString, line);
    QFETCH(QString, codec);
    QFETCH(QString, tag);
    QFETCH(int, type);
    // A sound stream in front of the one meant. If the first stream were taken instead of the one
    // with the index in the line, the rows about video would get a sentence about sound.
    StreamFacts other;
    other.type = StreamFacts::Type::Audio;
    other.codec = u"aac"_s;
    StreamFacts stream;
    stream.index = 1;
    stream.type = StreamFacts::Type(type);
    stream.codec = codec;
    stream.codecTag = tag;
    QTEST(explanation_of({u"Stream mapping:"_s, line}, {other, stream}), "explanation");
}

void TestTranscodeReport::last_line_without_a_line_end_is_kept()
{
    // A CR LF counts as one line end, and the text after the last line end still counts as a line.
    // The limit of 50 cuts nothing from three lines.
    QCOMPARE(last_error_lines("first\nsecond\r\nlast words", 50),
             (QStringList{u"first"_s, u"second"_s, u"last words"_s}));
}

// Creates a QCoreApplication, so the test needs no display. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTranscodeReport)
#include "tst_transcode_report.moc"
