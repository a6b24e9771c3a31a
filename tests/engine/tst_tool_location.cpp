#include "platform/child_process.h"
#include "fake_tools.h"
#include "probe_wait.h"
#include "tools/tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A tool's file name on this system: "ffprobe.exe" on Windows.
QString exe(const QString &path)
{
    return path.section(u'/', 0, -2, QString::SectionIncludeTrailingSep) + executable_file_name(path.section(u'/', -1));
}

} // namespace

// Runs in a program folder that holds no tools of its own; each case places and
// removes the files it needs beside the program.
class TestToolLocation : public QObject
{
    Q_OBJECT

private slots:
    void tools_elsewhere_are_never_used();
    void candidate_order();
    void found_after_copy_and_then_cached();
    void cleanup();

private:
    QString place(const QString &relative);
};

QString TestToolLocation::place(const QString &relative)
{
    const QString path = QDir(get_app_dir()).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile::copy(fake_tool_program(), path);
    return QDir::toNativeSeparators(path);
}

void TestToolLocation::cleanup()
{
    QDir(QDir(get_app_dir()).filePath(u"ffmpeg"_s)).removeRecursively();
    QFile::remove(QDir(get_app_dir()).filePath(exe(u"ffmpeg"_s)));
    QFile::remove(QDir(get_app_dir()).filePath(exe(u"ffprobe"_s)));
}

void TestToolLocation::tools_elsewhere_are_never_used()
{
    // Tools on PATH and in the working folder must not be used.
    FakeTools fakes;
    fakes.script(u"ffmpeg"_s, u"[always]\nout  V..... libopenh264 encoder\n"_s);
    QTemporaryDir elsewhere;
    QFile::copy(fake_tool_program(), elsewhere.filePath(exe(u"ffmpeg"_s)));
    QFile::copy(fake_tool_program(), elsewhere.filePath(exe(u"ffprobe"_s)));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(elsewhere.path()) + ':' + oldPath);
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());

    const ToolPaths tools = locate_tools();
    const std::optional<ProbeResult> probe = probe_and_wait(elsewhere.filePath(exe(u"ffmpeg"_s)));

    QDir::setCurrent(oldCwd);
    qputenv("PATH", oldPath);
    QVERIFY(tools.ffmpeg.isEmpty());
    QVERIFY(tools.ffprobe.isEmpty());
    QVERIFY(!probe);
    QVERIFY(fakes.calls(u"ffmpeg"_s).isEmpty());
    QVERIFY(fakes.calls(u"ffprobe"_s).isEmpty());
}

void TestToolLocation::candidate_order()
{
    QVERIFY(find_ffmpeg_tool(u"ffprobe"_s).isEmpty());

    const QString besideProgram = place(exe(u"ffprobe"_s));
    QCOMPARE(find_ffmpeg_tool(u"ffprobe"_s), besideProgram);

    const QString inFolder = place(exe(u"ffmpeg/ffprobe"_s));
    QCOMPARE(find_ffmpeg_tool(u"ffprobe"_s), inFolder);

    const QString inBin = place(exe(u"ffmpeg/bin/ffprobe"_s));
    QCOMPARE(find_ffmpeg_tool(u"ffprobe"_s), inBin);

    // The tools folder itself is not the ffmpeg program.
    QVERIFY(find_ffmpeg_tool(u"ffmpeg"_s).isEmpty());

    // Apart from that, existence is the only test: an entry of any kind counts.
    cleanup();
    QDir(get_app_dir()).mkpath(exe(u"ffmpeg/bin/ffprobe"_s));
    QCOMPARE(find_ffmpeg_tool(u"ffprobe"_s), QDir::toNativeSeparators(get_app_dir() + u"/"_s + exe(u"ffmpeg/bin/ffprobe"_s)));
}

void TestToolLocation::found_after_copy_and_then_cached()
{
    ToolPaths tools = locate_tools();
    QVERIFY(tools.ffmpeg.isEmpty());
    const QString copied = place(exe(u"ffmpeg/bin/ffmpeg"_s));
    tools = locate_tools(tools);
    QCOMPARE(tools.ffmpeg, copied);

    QFile::remove(copied);
    QCOMPARE(locate_tools(tools).ffmpeg, copied);
    QVERIFY(find_ffmpeg_tool(u"ffmpeg"_s).isEmpty());
}

QTEST_GUILESS_MAIN(TestToolLocation)
#include "tst_tool_location.moc"
