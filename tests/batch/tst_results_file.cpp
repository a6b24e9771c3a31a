/*
 * Checks the wording of a run's results and how they reach the disk. results_text builds the text
 * from a summary and one ResultLine per file, and write_results_file puts a text into the first
 * folder that takes it, under a name not yet in use. The text tests need no disk, and the others
 * work in temporary folders that vanish with the test.
 */
#include "run/results_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The file a run leaves beside its outputs when the machine goes after it.
class TestResultsFile : public QObject
{
    Q_OBJECT

private slots:
    void text_tells_each_file();
    void each_entry_keeps_its_lines();
    void never_written_over_what_is_there();
    void a_folder_that_cannot_take_it_is_passed_over();
};

// The four entries cover the forms of the indented reason line. With a reason and a message from
// FFmpeg, the message follows in brackets; with a message alone, it stands as the reason; with
// neither, there is no such line, even if the status carries a remark.
void TestResultsFile::text_tells_each_file()
{
    const QList<ResultLine> lines{
        {u"/v/a.mp4"_s, u"完成"_s, {}, {}},
        {u"/v/b.mkv"_s, u"转码失败: 源文件已损坏，或其中的视频格式无法解码。"_s,
         u"源文件已损坏，或其中的视频格式无法解码。"_s, u"Invalid data found when processing input"_s},
        {u"/v/c.avi"_s, u"转码失败: [mp4] boom"_s, {}, u"[mp4] boom"_s},
        {u"/v/d.avi"_s, u"完成（源文件似乎不完整：只转换出 00:00:05，原时长 00:00:10）"_s, {}, {}},
    };
    QCOMPARE(results_text(u"处理完成：成功 2 个，失败 2 个"_s, lines),
             u"处理完成：成功 2 个，失败 2 个\n\n"
             "/v/a.mp4：完成\n"
             "/v/b.mkv：转码失败: 源文件已损坏，或其中的视频格式无法解码。\n"
             "    原因：源文件已损坏，或其中的视频格式无法解码。（FFmpeg：Invalid data found when processing input）\n"
             "/v/c.avi：转码失败: [mp4] boom\n"
             "    原因：[mp4] boom\n"
             "/v/d.avi：完成（源文件似乎不完整：只转换出 00:00:05，原时长 00:00:10）\n"_s);
}

void TestResultsFile::each_entry_keeps_its_lines()
{
    // A newline, a tab and a right-to-left override in a name, a carriage return in a line.
    const QList<ResultLine> lines{{u"/v/a\nb\tc\u202Egpj.mp4"_s, u"完成"_s, {}, {}},
                                  {u"/v/d.mp4"_s, u"转码失败: x"_s, {}, u"x\ry"_s}};
    // Characters that would break a line or reorder its display come out as visible code points. A
    // name holding a newline therefore stays one entry and cannot pass for two.
    QCOMPARE(results_text(u"S"_s, lines), u"S\n\n"
                                         "/v/a<U+000A>b<U+0009>c<U+202E>gpj.mp4：完成\n"
                                         "/v/d.mp4：转码失败: x\n"
                                         "    原因：x<U+000D>y\n"_s);
}

void TestResultsFile::never_written_over_what_is_there()
{
    QTemporaryDir dir;
    // Occupies the default name beforehand, so the first write has to move on to "(1)" and the
    // second, finding that taken too, to "(2)".
    QFile earlier(dir.filePath(u"转码结果.txt"_s));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("the user's own");
    earlier.close();

    const Result<QString> first = write_results_file({dir.path()}, u"一\n"_s, native_path_flavor());
    const Result<QString> second = write_results_file({dir.path()}, u"二\n"_s, native_path_flavor());
    // Both results must hold a path before they are dereferenced below.
    QVERIFY(first && second);
    // The returned path uses native separators, while QTemporaryDir builds its paths with slashes,
    // so one side is converted.
    QCOMPARE(QDir::fromNativeSeparators(*first), dir.filePath(u"转码结果(1).txt"_s));
    QCOMPARE(QDir::fromNativeSeparators(*second), dir.filePath(u"转码结果(2).txt"_s));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("the user's own"));
    QFile written(*first);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // UTF-8 behind its byte order mark, with the platform's line ends.
    const QByteArray newline = QDir::separator() == u'\\' ? "\r\n" : "\n";
    QCOMPARE(written.readAll(), "\xEF\xBB\xBF" + u"一"_s.toUtf8() + newline);

}

void TestResultsFile::a_folder_that_cannot_take_it_is_passed_over()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"missing"_s);
    const Result<QString> fallen = write_results_file({missing, dir.path()}, u"三"_s, native_path_flavor());
    QVERIFY(fallen);
    QCOMPARE(QDir::fromNativeSeparators(*fallen), dir.filePath(u"转码结果.txt"_s));
    // A folder that is missing is passed over, not created.
    QVERIFY(!QFileInfo::exists(missing));

    const Result<QString> nowhere =
        write_results_file({missing, dir.filePath(u"gone"_s)}, u"四"_s, native_path_flavor());
    // With no folder left to try, the caller gets an error with a text to show, not an empty path.
    QVERIFY(!nowhere);
    QVERIFY(!nowhere.error().isEmpty());
}

QTEST_GUILESS_MAIN(TestResultsFile)
#include "tst_results_file.moc"
