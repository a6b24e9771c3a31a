/*
 * Checks how judge_output rates a finished output, using probe results built in memory, so no
 * media file or tool is involved. The data function pairs a probe result and a decode flag with
 * what the plan expected, and the test function passes each row to judge_output. It then flattens
 * the verdict into a pass flag and one text, which are compared with the row's last two columns. A
 * shortfall can therefore pass and still carry a note, while an empty text on a passing row proves
 * that no note was added.
 */
#include "batch_texts.h"
#include "run/output_verdict.h"

#include <QTest>

using namespace Qt::StringLiterals;

// QTest stores column values by meta type, so addColumn and QFETCH depend on both types having
// one.
Q_DECLARE_METATYPE(ExpectedOutput)
Q_DECLARE_METATYPE(std::optional<ProbeResult>)

namespace {

// Without a duration the stream's length counts as unknown, which is different from zero.
StreamFacts stream(StreamFacts::Type type, bool cover = false, std::optional<double> duration = std::nullopt)
{
    StreamFacts facts;
    facts.type = type;
    facts.attachedPicture = cover;
    facts.duration = duration;
    return facts;
}

// The result is always engaged; the row for an unreadable file passes an empty optional instead.
std::optional<ProbeResult> output(std::optional<double> duration, const SourceFacts &streams)
{
    return ProbeResult{duration, std::nullopt, std::nullopt, 1000, streams, {}};
}

} // namespace

// A finished output against what its plan expected.
class TestOutputVerdict : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
};

void TestOutputVerdict::verdicts_data()
{
    QTest::addColumn<std::optional<ProbeResult>>("probed");
    QTest::addColumn<ExpectedOutput>("expected");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    const StreamFacts video = stream(StreamFacts::Type::Video);
    const StreamFacts audio = stream(StreamFacts::Type::Audio);
    const StreamFacts cover = stream(StreamFacts::Type::Video, true);
    // A picture, two sounds and 10 seconds.
    const ExpectedOutput film{true, 2, 10.0};
    QTest::newRow("whole") << output(10.0, {video, audio, audio}) << film << true << true << QString();
    QTest::newRow("a rate change and padding") << output(9.8, {video, audio, audio}) << film << true << true << QString();
    QTest::newRow("longer") << output(10.4, {video, audio, audio}) << film << true << true << QString();
    QTest::newRow("cut off halfway") << output(5.0, {video, audio, audio}) << film << true << true
                                     << u"（源文件似乎不完整：只转换出 00:00:05，原时长 00:00:10）"_s;
    // The fourth value is how long one picture stays: 12.0 - 10.1 = 1.9 seconds missing, less than
    // one slide of 2.0.
    QTest::newRow("a slide show a slide short") << output(10.1, {video}) << ExpectedOutput{true, 0, 12.0, 2.0} << true
                                                << true << QString();
    QTest::newRow("a short clip a frame short") << output(0.96, {video}) << ExpectedOutput{true, 0, 1.0} << true
                                                << true << QString();
    QTest::newRow("unreadable") << std::optional<ProbeResult>() << film << true << false
                                << u"输出文件无法读取，可能没有完整写出。"_s;
    QTest::newRow("no duration") << output(std::nullopt, {video}) << film << true << false
                                 << u"输出文件无法读取，可能没有完整写出。"_s;
    QTest::newRow("sound only") << output(10.0, {audio, audio}) << film << true << false << u"输出文件中没有画面。"_s;
    // The cover is a video stream too, so only its attachedPicture flag keeps it from passing as
    // the picture.
    QTest::newRow("a cover is no picture") << output(10.0, {cover, audio, audio}) << film << true << false
                                           << u"输出文件中没有画面。"_s;
    QTest::newRow("a sound missing") << output(10.0, {video, audio}) << film << true << false
                                     << u"输出文件缺少音轨。"_s;
    // Same streams and length as the first row; the decode flag alone turns it into a failure.
    QTest::newRow("a copy that does not decode") << output(10.0, {video, audio, audio}) << film << false << false
                                                 << u"输出文件的画面无法解码：源文件可能已损坏。"_s;
    // An empty stream list means unknown, so neither the picture nor the two sounds are reported
    // missing.
    QTest::newRow("streams unknown: the length alone") << output(10.0, {}) << film << true << true << QString();
    QTest::newRow("nothing known of the source") << output(3.0, {video}) << ExpectedOutput{} << true << true
                                                 << QString();
    QTest::newRow("a sound file") << output(10.0, {audio}) << ExpectedOutput{false, 1, 10.0} << true << true
                                  << QString();
    // The fifth value limits the length: 4.2 seconds against 4.1 passes, 7.4 fails. The encode row
    // below leaves it out, and there 7.4 passes.
    const ExpectedOutput copy{true, 1, 4.1, 1.0 / 30, 4.1};
    const QString tooLong = u"输出文件比源文件长得多，可能带回了剪掉的画面，或声音和画面对不上：请取消“保持原编码”后重试。"_s;
    QTest::newRow("a copy a frame longer") << output(4.2, {video, audio}) << copy << true << true << QString();
    QTest::newRow("a copy with the frames before its trim") << output(7.4, {video, audio}) << copy << true << false
                                                            << tooLong;
    QTest::newRow("an encode may end past its picture: a longer sound")
        << output(7.4, {video, audio}) << ExpectedOutput{true, 1, 4.1} << true << true << QString();

    // A sound the source had in full, ending well before its picture in the output.
    const StreamFacts picture10 = stream(StreamFacts::Type::Video, false, 10.0);
    // Only with this flag is a short sound noted: 7.15 of 10 seconds earns the note here, but none
    // in the row that leaves the flag unset.
    ExpectedOutput inFull{true, 1, 10.0};
    inFull.soundInFull = true;
    const QString damaged = u"（源文件有损坏，转换结果中可能有几处画面停顿或没有声音）"_s;
    QTest::newRow("a sound cut short") << output(10.0, {picture10, stream(StreamFacts::Type::Audio, false, 7.15)})
                                       << inFull << true << true << damaged;
    // 0.9 seconds short stays within the tolerance.
    QTest::newRow("a sound a second short of ten") << output(10.0, {picture10, stream(StreamFacts::Type::Audio, false, 9.1)})
                                                   << inFull << true << true << QString();
    QTest::newRow("a sound short in the source too")
        << output(10.0, {picture10, stream(StreamFacts::Type::Audio, false, 7.15)}) << ExpectedOutput{true, 1, 10.0}
        << true << true << QString();
    QTest::newRow("a sound of untold length") << output(10.0, {picture10, audio}) << inFull << true << true << QString();
}

void TestOutputVerdict::verdicts()
{
    QFETCH(std::optional<ProbeResult>, probed);
    QFETCH(ExpectedOutput, expected);
    QFETCH(bool, decodes);
    const OutputVerdict verdict = judge_output(probed, expected, decodes);
    QTEST(!verdict.failure, "ok");
    QString text;
    if (verdict.failure)
        text = failure_sentence({*verdict.failure, {}});
    // Notes are added after a failure sentence as well, so a failing row also proves that no note
    // came with it. The brackets added here are why the expected notes are written with theirs.
    for (const ItemNote &note : verdict.notes)
        text += WorkerText::NoteOpen + note_text(note) + WorkerText::NoteClose;
    QTEST(text, "text");
}

QTEST_APPLESS_MAIN(TestOutputVerdict)
#include "tst_output_verdict.moc"
