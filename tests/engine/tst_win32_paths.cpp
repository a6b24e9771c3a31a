/*
 * Feeds win32_long_path a table of paths and compares each result with the exact string expected.
 * The rows cover drives, shares, a device name and relative paths, as well as the length at which
 * the prefix first appears.
 */
#include "platform/win32_paths.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Long paths in the form Win32's wide functions take past MAX_PATH.
class TestWin32Paths : public QObject
{
    Q_OBJECT

private slots:
    void long_paths_data();
    void long_paths();
};

void TestWin32Paths::long_paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // A mirrored tree below the output folder: near 300 characters in all.
    const QString deep = u"\\家庭 视频"_s.repeated(48) + u"\\clip.mp4"_s;
    QTest::newRow("short: as it is") << u"C:/Videos/out/a.mp4"_s << u"C:\\Videos\\out\\a.mp4"_s;
    // deep has 48 * 6 + 9 = 297 characters, so the drive in front makes 299, well past the limit.
    QTest::newRow("long, on a drive") << u"C:"_s + deep << u"\\\\?\\C:"_s + deep;
    QTest::newRow("long, forward separators")
        << QString(u"D:"_s + deep).replace(u'\\', u'/') << u"\\\\?\\D:"_s + deep;
    QTest::newRow("long, with dots: cleaned, as the extended form takes names literally")
        << u"C:\\x\\..\\y\\."_s + deep << u"\\\\?\\C:\\y"_s + deep;
    // The UNC form replaces the share's two leading backslashes, so they must not appear again
    // after the prefix.
    QTest::newRow("long, on a share") << u"\\\\nas\\share"_s + deep << u"\\\\?\\UNC\\nas\\share"_s + deep;
    QTest::newRow("short, on a share") << u"//nas/share/a.mp4"_s << u"\\\\nas\\share\\a.mp4"_s;
    QTest::newRow("already extended") << u"\\\\?\\C:"_s + deep << u"\\\\?\\C:"_s + deep;
    QTest::newRow("a device") << u"\\\\.\\NUL"_s << u"\\\\.\\NUL"_s;
    // Windows takes the extended prefix on full paths only, so length alone must not add it.
    QTest::newRow("relative, however long") << u"out"_s + deep << u"out"_s + deep;
    // A path of 247 characters is left alone, one of 248 is extended.
    const QString edge = u"C:\\"_s + QString(240, u'a') + u".mp4"_s;
    // The drive and separator give 3 characters, the name 240 and the extension 4.
    QTest::newRow("247 characters") << edge << edge;
    QTest::newRow("248 characters") << edge + u'4' << u"\\\\?\\"_s + edge + u'4';
}

void TestWin32Paths::long_paths()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(win32_long_path(path), expected);
}

QTEST_GUILESS_MAIN(TestWin32Paths)
#include "tst_win32_paths.moc"
