/*
 * Checks the text and tone that status_cell gives for an item's state, one table row for each
 * case. The small builders make the states that need more than a phase: a failure with its cause
 * and detail, or a finished item with notes and another name. cells() then compares both halves of
 * the cell with the row. No media and no tools are involved.
 */
#include "item_state.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test keeps column values in variants, so the enum has to be known to the meta-type system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(CellTone)

namespace {

// `detail` is the part of the message that varies: a codec, a container, a folder or ffmpeg's own
// line, depending on the cause.
ItemState failed(FailureCause cause, const QString &detail = {})
{
    ItemState state(ItemPhase::Failed);
    state.failure = {cause, detail};
    return state;
}

ItemState done(const QList<ItemNote> &notes, const QString &savedAs = {})
{
    ItemState state(ItemPhase::Done);
    state.notes = notes;
    state.savedAs = savedAs;
    return state;
}

// Both values are in seconds; incomplete(2, 4) is shown as 00:00:02 out of 00:00:04.
ItemNote incomplete(double converted, double expected)
{
    ItemNote note(ItemNote::Kind::SourceIncomplete);
    note.converted = converted;
    note.expected = expected;
    return note;
}

} // namespace

// Every status cell is made from the item's state alone.
class TestItemState : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
};

void TestItemState::cells_data()
{
    using Kind = ItemNote::Kind;
    // The names given here must match those in QFETCH and QTEST, which look the columns up as
    // text.
    QTest::addColumn<ItemState>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<CellTone>("tone");
    QTest::newRow("waiting") << ItemState() << u"等待"_s << CellTone::Plain;
    QTest::newRow("unreadable") << ItemState(ItemPhase::Unreadable) << u"无法读取"_s << CellTone::Failed;
    // Without a percentage the cell shows an ellipsis, not 0%.
    QTest::newRow("converting, not yet told") << ItemState(ItemPhase::Converting) << u"转码中…"_s << CellTone::Working;
    // The percentage is shown as a whole number: 49.5 becomes 50.
    QTest::newRow("converting, halfway") << ItemState(ItemPhase::Converting, 49.5) << u"转码中 50%"_s
                                         << CellTone::Working;
    QTest::newRow("done") << done({}) << u"完成"_s << CellTone::Done;
    QTest::newRow("done under another name") << done({}, u"a_转码(1).mp4"_s) << u"完成（另存为 a_转码(1).mp4）"_s
                                             << CellTone::Done;
    QTest::newRow("one note") << done({ItemNote(Kind::SubtitlesLeftOut, 2, u"MP4"_s)})
                              << u"完成（MP4 格式无法保存其中 2 条字幕，已略过）"_s << CellTone::Done;
    // Notes share one pair of parentheses, in list order, with a full-width semicolon between
    // them.
    QTest::newRow("two notes, one parenthesis")
        << done({ItemNote(Kind::VideosLeftOut, 1), incomplete(2, 4)})
        << u"完成（只转换了主视频流，另外 1 条视频流已略过；源文件似乎不完整：只转换出 00:00:02，原时长 00:00:04）"_s
        << CellTone::Done;
    QTest::newRow("a known cause") << failed(FailureCause::DiskFull)
                                   << u"转码失败: 磁盘空间已满：请清理输出文件夹所在的磁盘，或换一个输出文件夹后重试。"_s
                                   << CellTone::Failed;
    QTest::newRow("a codec in words") << failed(FailureCause::DecoderMissing, u"AV1 视频"_s)
                                      << u"转码失败: 这台电脑的转码引擎不支持 AV1 视频。"_s << CellTone::Failed;
    QTest::newRow("ffmpeg's own line") << failed(FailureCause::FfmpegLine, u"[mp4] boom"_s)
                                       << u"转码失败: [mp4] boom"_s << CellTone::Failed;
    // An empty detail must not leave the text ending after the colon, so a fixed phrase for an
    // unknown error stands in.
    QTest::newRow("ffmpeg said nothing") << failed(FailureCause::FfmpegLine) << u"转码失败: 未知错误"_s
                                         << CellTone::Failed;
    QTest::newRow("a copy that would lose its turn") << failed(FailureCause::TurnLost, u"MKV"_s)
                                                     << u"转码失败: MKV 格式无法保存画面的旋转方向，直接保存后画面会横躺或倒置：请换用 MP4 或 MOV 格式，或取消“保持原编码”。"_s
                                                     << CellTone::Failed;
    // This cause has an opening of its own, which speaks of building the parameters and not of the
    // conversion.
    QTest::newRow("outside the root") << failed(FailureCause::OutsideRoot, u"/out"_s)
                                      << u"参数构建失败: 输出位置不在输出文件夹 /out 之内，已跳过"_s << CellTone::Failed;
    // A cancelled item has its own words but shares the tone of the failed ones.
    QTest::newRow("cancelled") << ItemState(ItemPhase::Cancelled) << u"已取消"_s << CellTone::Failed;
}

void TestItemState::cells()
{
    QFETCH(ItemState, state);
    const StatusCell cell = status_cell(state);
    // QTEST compares with the current row's column of that name, so the expected values need no
    // QFETCH.
    QTEST(cell.text, "text");
    QTEST(cell.tone, "tone");
}

QTEST_APPLESS_MAIN(TestItemState)
#include "tst_item_state.moc"
