/*
 * Checks how an argument list is written out as one line of command text, for a POSIX shell and
 * for Windows. Each data row holds the list and both expected texts, and the test body runs once
 * per row.
 */
#include "run/command_line.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void quoting_data();
    void quoting();
};

void TestCommandLine::quoting_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("posix");
    QTest::addColumn<QString>("windows");

    QTest::newRow("plain words stay bare")
        << QStringList{u"/opt/ffmpeg"_s, u"-i"_s, u"a.mp4"_s} << u"/opt/ffmpeg -i a.mp4"_s << u"/opt/ffmpeg -i a.mp4"_s;
    QTest::newRow("spaces and non-Latin names")
        << QStringList{u"-i"_s, u"/素材 片段/a b.mov"_s} << u"-i '/素材 片段/a b.mov'"_s << u"-i \"/素材 片段/a b.mov\""_s;
    // For POSIX each inner single quote closes the quoting, adds an escaped quote and opens it
    // again: ' becomes '\''.
    QTest::newRow("a filter with quotes and commas")
        << QStringList{u"-vf"_s, u"scale='min(1920,iw)':'-2'"_s}
        << uR"(-vf 'scale='\''min(1920,iw)'\'':'\''-2'\''')"_s << uR"(-vf "scale='min(1920,iw)':'-2'")"_s;
    QTest::newRow("empty argument") << QStringList{u"x"_s, QString()} << u"x ''"_s << u"x \"\""_s;
    QTest::newRow("double quote and backslashes")
        << QStringList{u"C:\\dir \\\"q\\"_s} << u"'C:\\dir \\\"q\\'"_s << u"\"C:\\dir \\\\\\\"q\\\\\""_s;
    QTest::newRow("shell and cmd specials")
        << QStringList{u"a&b"_s, u"$HOME"_s, u"100%"_s} << u"'a&b' '$HOME' 100%"_s << u"\"a&b\" $HOME \"100%\""_s;
}

void TestCommandLine::quoting()
{
    QFETCH(QStringList, command);
    QTEST(command_line_text(command, PathFlavor::Posix), "posix");
    QTEST(command_line_text(command, PathFlavor::Windows), "windows");
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
