#include "path_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PathFlavor)

class TestPathRules : public QObject
{
    Q_OBJECT

private slots:
    void lexical_normalisation_data();
    void lexical_normalisation();
    void folder_and_name_data();
    void folder_and_name();
};

void TestPathRules::lexical_normalisation_data()
{
    QTest::addColumn<PathFlavor>("flavor");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normalised");
    const auto W = PathFlavor::Windows;
    const auto P = PathFlavor::Posix;
    QTest::newRow("win: forward slashes") << W << u"C:/Videos/a.mp4"_s << u"C:\\Videos\\a.mp4"_s;
    QTest::newRow("win: dot and dot-dot") << W << u"C:\\a\\.\\b\\..\\c.mp4"_s << u"C:\\a\\c.mp4"_s;
    QTest::newRow("win: dot-dot above the root") << W << u"C:\\..\\a.mp4"_s << u"C:\\a.mp4"_s;
    QTest::newRow("win: share pair kept") << W << u"//server/share//dir/"_s << u"\\\\server\\share\\dir"_s;
    QTest::newRow("win: drive root keeps its separator") << W << u"D:\\"_s << u"D:\\"_s;
    QTest::newRow("win: letter case kept") << W << u"c:\\VIDEOS\\A.MP4"_s << u"c:\\VIDEOS\\A.MP4"_s;
    QTest::newRow("win: relative stays relative") << W << u"..\\a\\..\\b"_s << u"..\\b"_s;
    QTest::newRow("posix: runs and trailing") << P << u"/home//u/./clips/"_s << u"/home/u/clips"_s;
    QTest::newRow("posix: dot-dot") << P << u"/home/u/x/../a.mp4"_s << u"/home/u/a.mp4"_s;
    QTest::newRow("posix: above the root") << P << u"/../a.mp4"_s << u"/a.mp4"_s;
    QTest::newRow("posix: leading pair collapses") << P << u"//srv/a.mp4"_s << u"/srv/a.mp4"_s;
    QTest::newRow("posix: backslash is a character") << P << u"/a\\b.mp4"_s << u"/a\\b.mp4"_s;
    QTest::newRow("posix: root") << P << u"/"_s << u"/"_s;
}

void TestPathRules::lexical_normalisation()
{
    QFETCH(PathFlavor, flavor);
    QFETCH(QString, path);
    QTEST(normalize_lexically(path, flavor), "normalised");
}

void TestPathRules::folder_and_name_data()
{
    QTest::addColumn<PathFlavor>("flavor");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("mirrored");
    QTest::newRow("win: nested") << PathFlavor::Windows << u"D:\\Videos\\2024\\a.mp4"_s << u"D:\\Videos\\2024"_s
                                 << u"a.mp4"_s << QStringList{u"Videos"_s, u"2024"_s};
    QTest::newRow("win: drive root") << PathFlavor::Windows << u"D:\\a.mp4"_s << u"D:\\"_s << u"a.mp4"_s << QStringList();
    QTest::newRow("win: share root") << PathFlavor::Windows << u"\\\\srv\\share\\a.mp4"_s << u"\\\\srv\\share\\"_s
                                     << u"a.mp4"_s << QStringList();
    QTest::newRow("posix: nested") << PathFlavor::Posix << u"/srv/clips/a.mp4"_s << u"/srv/clips"_s << u"a.mp4"_s
                                   << QStringList{u"srv"_s, u"clips"_s};
    QTest::newRow("posix: root") << PathFlavor::Posix << u"/a.mp4"_s << u"/"_s << u"a.mp4"_s << QStringList();
}

void TestPathRules::folder_and_name()
{
    QFETCH(PathFlavor, flavor);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(folder_part(path, flavor), folder);
    QTEST(file_name_part(path, flavor), "name");
    QTEST(components_after_anchor(folder, flavor), "mirrored");
}

QTEST_GUILESS_MAIN(TestPathRules)
#include "tst_path_rules.moc"
