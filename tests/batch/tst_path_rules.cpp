/*
 * Checks the path functions and the intake of new videos against tables of expected results. Qt
 * Test calls each slot's "_data" partner first, then runs the slot once per row, with QFETCH and
 * QTEST reading that row's columns by name. The flavor is a parameter of the functions, not taken
 * from the platform, so Windows and POSIX rules are both exercised on one machine. Only the link
 * test prepares folders on disk, and it works under the native POSIX flavor alone.
 */
#include "batch_types.h"
#include "list/file_intake.h"
#include "path_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPathRules : public QObject
{
    Q_OBJECT

private slots:
    void lexical_normalisation_data();
    void lexical_normalisation();
    void folder_and_name_data();
    void folder_and_name();
    void lies_under_the_root_data();
    void lies_under_the_root();
    void command_line_names_become_absolute_data();
    void command_line_names_become_absolute();
    void dots_after_a_link_follow_the_file_system();
    void a_file_is_listed_once_data();
    void a_file_is_listed_once();
};

// Each row pins one rule of folding a path by its text alone. In "..\a\..\b" the first dot-dot has
// nothing before it to cancel and must stay, while the second removes "a", which leaves "..\b".
void TestPathRules::lexical_normalisation_data()
{
    QTest::addColumn<PathFlavor>("flavor");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normalised");
    const auto W = PathFlavor::Windows;
    const auto P = PathFlavor::Posix;
    QTest::newRow("win: forward slashes") << W << u"C:/Videos/a.mp4"_s << u"C:\\Videos\\a.mp4"_s;
    QTest::newRow("win: dot and dot-dot") << W << u"C:\\a\\.\\b\\..\\c.mp4"_s << u"C:\\a\\c.mp4"_s;
    // Nothing lies above a root, so a dot-dot with no folder left to cancel is dropped and does
    // not become part of the result.
    QTest::newRow("win: dot-dot above the root") << W << u"C:\\..\\a.mp4"_s << u"C:\\a.mp4"_s;
    // Two leading separators introduce a server and its share on Windows, so that pair survives.
    // The doubled separator after the share and the one at the end carry no meaning and go.
    QTest::newRow("win: share pair kept") << W << u"//server/share//dir/"_s << u"\\\\server\\share\\dir"_s;
    // A trailing separator is dropped elsewhere, but "D:" without one means the current folder of
    // that drive, which is another place.
    QTest::newRow("win: drive root keeps its separator") << W << u"D:\\"_s << u"D:\\"_s;
    // Folding keeps the spelling the user gave. Case is ignored only where two paths are compared.
    QTest::newRow("win: letter case kept") << W << u"c:\\VIDEOS\\A.MP4"_s << u"c:\\VIDEOS\\A.MP4"_s;
    QTest::newRow("win: relative stays relative") << W << u"..\\a\\..\\b"_s << u"..\\b"_s;
    QTest::newRow("posix: runs and trailing") << P << u"/home//u/./clips/"_s << u"/home/u/clips"_s;
    QTest::newRow("posix: dot-dot") << P << u"/home/u/x/../a.mp4"_s << u"/home/u/a.mp4"_s;
    QTest::newRow("posix: above the root") << P << u"/../a.mp4"_s << u"/a.mp4"_s;
    QTest::newRow("posix: leading pair collapses") << P << u"//srv/a.mp4"_s << u"/srv/a.mp4"_s;
    // A backslash may be part of a POSIX file name. Turning it into a separator would make this
    // path mean a file "b.mp4" inside a folder "a".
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
    // The folder names below the drive, share or root, in order. The anchor itself gives no entry,
    // so a file directly in a root has an empty list.
    QTest::addColumn<QStringList>("mirrored");
    QTest::newRow("win: nested") << PathFlavor::Windows << u"D:\\Videos\\2024\\a.mp4"_s << u"D:\\Videos\\2024"_s
                                 << u"a.mp4"_s << QStringList{u"Videos"_s, u"2024"_s};
    QTest::newRow("win: drive root") << PathFlavor::Windows << u"D:\\a.mp4"_s << u"D:\\"_s << u"a.mp4"_s << QStringList();
    // The folder of a file at the top of a share ends in a separator, as that of a drive root
    // does, while a nested folder has none.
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
    // Splits the folder, not the path, so the file's own name cannot turn up among the components.
    // QCOMPARE has already left the function if this folder differs from the computed one.
    QTEST(components_after_anchor(folder, flavor), "mirrored");
}

// Both paths have to be brought to one form before they are compared. A plain text prefix would
// get several of these rows wrong.
void TestPathRules::lies_under_the_root_data()
{
    QTest::addColumn<PathFlavor>("flavor");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("under");
    QTest::newRow("posix inside") << PathFlavor::Posix << u"/out/a/b.mp4"_s << u"/out"_s << true;
    // Begins with "/out/" as text, but folds to "/b.mp4", which is outside.
    QTest::newRow("posix climbing out") << PathFlavor::Posix << u"/out/../b.mp4"_s << u"/out"_s << false;
    // "/outer" starts with the letters of "/out", so the match has to end at a separator.
    QTest::newRow("posix sibling named like the root") << PathFlavor::Posix << u"/outer/b.mp4"_s << u"/out"_s << false;
    QTest::newRow("posix the root itself") << PathFlavor::Posix << u"/out"_s << u"/out/"_s << false;
    QTest::newRow("windows, case and slashes") << PathFlavor::Windows << u"d:/OUT/a.mp4"_s << u"D:\\out"_s << true;
    // This root already ends in its separator. Adding another before comparing would give "D:\\"
    // and miss the files directly on the drive.
    QTest::newRow("windows drive root") << PathFlavor::Windows << u"D:\\a.mp4"_s << u"D:\\"_s << true;
    QTest::newRow("windows climbing out") << PathFlavor::Windows << u"D:\\out\\x\\..\\..\\a.mp4"_s << u"D:\\out"_s
                                          << false;
}

void TestPathRules::lies_under_the_root()
{
    QFETCH(PathFlavor, flavor);
    QFETCH(QString, path);
    QFETCH(QString, root);
    QTEST(lies_under(path, root, flavor), "under");
}

void TestPathRules::command_line_names_become_absolute_data()
{
    QTest::addColumn<PathFlavor>("flavor");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("absolute"); // before the list's own normalisation
    // The dot-dot is kept at this stage. Folding it as text here would lose the place it leads to
    // when the folder before it is a link.
    QTest::newRow("posix parent") << PathFlavor::Posix << u"../x.avi"_s << u"/home/u/videos/sub/../x.avi"_s;
    QTest::newRow("posix absolute") << PathFlavor::Posix << u"/v/x.avi"_s << u"/v/x.avi"_s;
    QTest::newRow("windows relative") << PathFlavor::Windows << u"x.avi"_s << u"C:\\v\\sub\\x.avi"_s;
    QTest::newRow("windows absolute") << PathFlavor::Windows << u"D:\\x.avi"_s << u"D:\\x.avi"_s;
}

void TestPathRules::command_line_names_become_absolute()
{
    QFETCH(PathFlavor, flavor);
    QFETCH(QString, given);
    // The base folder is handed in, so the expected paths do not depend on where the test is
    // started.
    const QString base = flavor == PathFlavor::Posix ? u"/home/u/videos/sub"_s : u"C:\\v\\sub"_s;
    const QStringList absolute = absolute_paths({given}, base, flavor);
    // Must come before first(), which needs a list that is not empty.
    QCOMPARE(absolute.size(), 1);
    QTEST(absolute.first(), "absolute");
}

void TestPathRules::dots_after_a_link_follow_the_file_system()
{
    if (native_path_flavor() != PathFlavor::Posix)
        QSKIP("Links here need privileges that tests do not have.");
    // "link/../d.mp4" is where the system goes: beside the link's target, not beside the link.
    QTemporaryDir dir;
    // The target sits two levels down so that its parent, "far", differs from the folder holding
    // the link. With a target directly in the temporary folder both readings of "link/.." would
    // give the same path.
    QVERIFY(QDir().mkpath(dir.filePath(u"far/away"_s)));
    QVERIFY(QFile::link(dir.filePath(u"far/away"_s), dir.filePath(u"link"_s)));
    QSet<QString> known;
    // Neither video is created, only the folders and the link, so the intake has to list names
    // whose files do not exist.
    const Intake intake = collect_new_videos({dir.filePath(u"link/../d.mp4"_s), dir.filePath(u"link/./e.mp4"_s)}, false,
                                             known, PathFlavor::Posix);
    // The temporary folder may itself be reached through a link, and resolving the dot-dot through
    // the file system gives the real path. The second entry has only a single dot, which folds as
    // text, so it keeps the name "link" and the folder as it was given.
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    QCOMPARE(intake.added, (QStringList{base + u"/far/d.mp4"_s, dir.filePath(u"link/e.mp4"_s)}));
}

void TestPathRules::a_file_is_listed_once_data()
{
    QTest::addColumn<PathFlavor>("flavor");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("added");
    const auto W = PathFlavor::Windows;
    const auto P = PathFlavor::Posix;
    QTest::newRow("win: letter case") << W << u"C:\\A.mp4"_s << QStringList{u"c:\\a.mp4"_s} << QStringList();
    QTest::newRow("win: separators") << W << u"C:\\v\\a.mp4"_s << QStringList{u"c:/V/a.MP4"_s} << QStringList();
    // The two spellings name one file within a single call. The first one given is kept, with its
    // own letter case.
    QTest::newRow("win: twice in one drop") << W << QString() << QStringList{u"D:\\x.mkv"_s, u"d:\\X.MKV"_s}
                                            << QStringList{u"D:\\x.mkv"_s};
    QTest::newRow("win: another file") << W << u"C:\\A.mp4"_s << QStringList{u"C:\\B.mp4"_s}
                                       << QStringList{u"C:\\B.mp4"_s};
    QTest::newRow("posix: letter case is another file") << P << u"/v/A.mp4"_s << QStringList{u"/v/a.mp4"_s}
                                                        << QStringList{u"/v/a.mp4"_s};
    QTest::newRow("posix: the same file") << P << u"/v/a.mp4"_s << QStringList{u"/v//./a.mp4"_s} << QStringList();
}

void TestPathRules::a_file_is_listed_once()
{
    QFETCH(PathFlavor, flavor);
    QFETCH(QString, listed);
    QFETCH(QStringList, given);
    QSet<QString> known;
    // The known set holds identities, not paths as displayed. Rows without a listed file start
    // from an empty set, so no identity of an empty path gets into it.
    if (!listed.isEmpty())
        known.insert(path_identity(listed, flavor));
    QTEST(collect_new_videos(given, false, known, flavor).added, "added");
}

QTEST_GUILESS_MAIN(TestPathRules)
#include "tst_path_rules.moc"
