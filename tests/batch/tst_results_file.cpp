#include "run/results_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The file a run leaves beside its outputs when the machine goes after it.
class TestResultsFile : public QObject
{
    Q_OBJECT

private slots:
    void text_tells_each_file();
    void never_written_over_what_is_there();
};

void TestResultsFile::text_tells_each_file()
{
    const QList<ResultLine> lines{
        {u"/v/a.mp4"_s, u"完成"_s, {}},
        {u"/v/b.mkv"_s, u"转码失败: 源文件已损坏，或其中的视频格式无法解码。"_s,
         u"Invalid data found when processing input"_s},
        {u"/v/c.avi"_s, u"完成（源文件似乎不完整：只转换出 00:00:05，原时长 00:00:10）"_s, {}},
    };
    QCOMPARE(results_text(u"处理完成：成功 2 个，失败 1 个"_s, lines),
             u"处理完成：成功 2 个，失败 1 个\n\n"
             "/v/a.mp4：完成\n"
             "/v/b.mkv：转码失败: 源文件已损坏，或其中的视频格式无法解码。\n"
             "    原因：Invalid data found when processing input\n"
             "/v/c.avi：完成（源文件似乎不完整：只转换出 00:00:05，原时长 00:00:10）\n"_s);
}

void TestResultsFile::never_written_over_what_is_there()
{
    QTemporaryDir dir;
    QFile earlier(dir.filePath(u"转码结果.txt"_s));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("the user's own");
    earlier.close();

    const Result<QString> first = write_results_file(dir.path(), u"一\n"_s, native_path_flavor());
    const Result<QString> second = write_results_file(dir.path(), u"二\n"_s, native_path_flavor());
    QVERIFY(first && second);
    QCOMPARE(QDir::fromNativeSeparators(*first), dir.filePath(u"转码结果(1).txt"_s));
    QCOMPARE(QDir::fromNativeSeparators(*second), dir.filePath(u"转码结果(2).txt"_s));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("the user's own"));
    QFile written(*first);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // UTF-8 behind its byte order mark, with the platform's line ends.
    const QByteArray newline = QDir::separator() == u'\\' ? "\r\n" : "\n";
    QCOMPARE(written.readAll(), "\xEF\xBB\xBF" + u"一"_s.toUtf8() + newline);

    const Result<QString> nowhere = write_results_file(dir.filePath(u"missing"_s), u"三"_s, native_path_flavor());
    QVERIFY(!nowhere);
    QVERIFY(!nowhere.error().isEmpty());
}

QTEST_GUILESS_MAIN(TestResultsFile)
#include "tst_results_file.moc"
