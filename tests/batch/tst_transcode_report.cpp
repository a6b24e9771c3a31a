#include "line_splitter.h"
#include "transcode_report.h"

#include <QTest>

using namespace Qt::StringLiterals;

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
};

void TestTranscodeReport::progress_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<double>>("reported");

    QTest::newRow("rising values") << 10.0
                                   << QStringList{u"frame=1"_s, u"out_time_us=1000000"_s, u"progress=continue"_s,
                                                  u"  out_time_us=2500000 "_s, u"progress=end"_s}
                                   << QList<double>{10.0, 25.0, 100.0};
    QTest::newRow("negative, repeated, falling, not integers")
        << 10.0
        << QStringList{u"out_time_us=-23220"_s, u"out_time_us=N/A"_s, u"out_time_us=3000000"_s, u"out_time_us=3000000"_s,
                       u"out_time_us=2000000"_s, u"out_time_us=4000000.5"_s, u"out_time_us=5000000"_s}
        << QList<double>{30.0, 50.0};
    QTest::newRow("beyond the duration stays at 99") << 1.0
                                                     << QStringList{u"out_time_us=2000000"_s, u"out_time_us=3000000"_s,
                                                                    u"progress=end"_s, u"progress=end"_s}
                                                     << QList<double>{99.0, 100.0, 100.0};
    QTest::newRow("no duration: only the end") << 0.0 << QStringList{u"out_time_us=5000000"_s, u"progress=end"_s}
                                               << QList<double>{100.0};
}

void TestTranscodeReport::progress()
{
    QFETCH(double, duration);
    QFETCH(QStringList, lines);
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
    LineSplitter splitter;
    QCOMPARE(splitter.push("a=1\nb="), QStringList{u"a=1"_s});
    QCOMPARE(splitter.push("2\r"), QStringList());
    QCOMPARE(splitter.push("\nc=3\rd=\xe4\xb8\xad\xff\n"), (QStringList{u"b=2"_s, u"c=3"_s, u"d=中\ufffd"_s}));
    QCOMPARE(splitter.push("progress=end"), QStringList());
    QCOMPARE(splitter.finish(), QStringList{u"progress=end"_s});
}

void TestTranscodeReport::error_tail_text_data()
{
    QTest::addColumn<QString>("stderrText");
    QTest::addColumn<QString>("tail");
    const QString longLine = QString(200, u'a') + QString(120, u'错');
    QTest::newRow("blank") << u" \n\t\r\n "_s << QString();
    QTest::newRow("last line") << u"frame=1\nConversion failed!\n\n"_s << u"Conversion failed!"_s;
    QTest::newRow("CR line ends") << u"a\rb: No such file\r"_s << u"b: No such file"_s;
    QTest::newRow("320 characters, last 120 kept as code points") << u"first\n"_s + longLine << QString(120, u'错');
    QTest::newRow("unicode line separators") << u"x\u2028y\u0085z\u001ctail\x0b"_s << u"tail"_s;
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
    QCOMPARE(run_summary(0, 0, false), u"处理完成：成功 0 个"_s);
    QCOMPARE(run_summary(3, 1, false), u"处理完成：成功 2 个，失败 1 个"_s);
    QCOMPARE(run_summary(2, 1, true), u"处理完成：成功 1 个，失败 1 个（已取消）"_s);
    QCOMPARE(run_summary(1, 0, true), u"处理完成：成功 1 个（已取消）"_s);
}

QTEST_GUILESS_MAIN(TestTranscodeReport)
#include "tst_transcode_report.moc"
