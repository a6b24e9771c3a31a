/*
 * Checks where outputs go and what they are called, from the text in the folder field to the
 * finished run plan. Windows rules are tried on any system with an in-memory disk that ignores
 * letter case; tests on real folders use NativeFileSystem and skip themselves where the system's
 * path rules differ. The path tests call the planner's functions directly, while the later ones
 * build PlanInputs, pass them to make_run_plan and turn a refusal into the status text a user
 * would see. Planning itself must create nothing, which several tests check after the fact;
 * make_output_folder is the step that does create.
 */
#include "batch_types.h"
#include "plan/output_planner.h"
#include "plan/run_plan.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A Windows disk in memory: case-insensitive, with files, folders and drives that
// refuse new folders.
class FakeWindowsDisk : public PlanFileSystem
{
public:
    // Paths in these three sets are stored case-folded, and tests that fill them have to fold them
    // too, or the lookups will miss them.
    QSet<QString> files;
    QSet<QString> folders;
    QSet<QString> refusing; // folders that cannot be created
    // Folders that were really added, in order and spelled as asked for. It stays empty as long as
    // only planning takes place.
    QStringList created;

    bool exists(const QString &path) const override
    {
        // Files and folders are treated alike, since either one makes a name unavailable.
        const QString key = path.toCaseFolded();
        return files.contains(key) || folders.contains(key);
    }

    Result<void> make_path(const QString &folder) override
    {
        // Checked before anything is recorded, so a refused folder appears neither in `folders`
        // nor in `created`.
        if (refusing.contains(folder.toCaseFolded()))
            return Failure{folder, WriteError::NoPermission};
        // A file in the way fails as well, but without a write error to explain it.
        if (files.contains(folder.toCaseFolded()))
            return Failure{folder};
        // Making a folder that is already there succeeds and is not recorded again.
        if (!folders.contains(folder.toCaseFolded()))
            created << folder;
        folders.insert(folder.toCaseFolded());
        return {};
    }

    // There are no links on this disk, so each path is its own target.
    QString resolved(const QString &path) const override { return path; }
};

// The home folder is the base for relative paths, and the desktop holds the default output folder.
const RootDefaults WindowsHome{u"C:\\Users\\u"_s, u"C:\\Users\\u\\Desktop"_s};
const RootDefaults PosixHome{u"/home/u"_s, u"/home/u/桌面"_s};

} // namespace

class TestOutputPlanning : public QObject
{
    Q_OBJECT

private slots:
    void root_data();
    void root();
    void default_root_without_a_reported_desktop();
    void native_root_is_a_file();
    void base_name_data();
    void base_name();
    void windows_plans_data();
    void windows_plans();
    void posix_plans_on_disk();
    void a_refused_folder_is_told();
    void windows_plans_on_disk();
    void links_take_their_names();
    void links_out_of_the_root_are_refused();
    void names_fit_the_file_system_data();
    void names_fit_the_file_system();
    void a_picture_too_small_is_refused_data();
    void a_picture_too_small_is_refused();
    void unidentified_streams_are_named_data();
    void unidentified_streams_are_named();
};

void TestOutputPlanning::root_data()
{
    QTest::addColumn<PathFlavor>("flavor");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("root");
    const auto W = PathFlavor::Windows;
    const auto P = PathFlavor::Posix;
    QTest::newRow("win: drive path") << W << u"D:\\out"_s << u"D:\\out"_s;
    QTest::newRow("win: forward slashes and trailing") << W << u"D:/out/"_s << u"D:\\out"_s;
    QTest::newRow("win: drive root") << W << u"D:\\"_s << u"D:\\"_s;
    QTest::newRow("win: share") << W << u"\\\\server\\share\\out"_s << u"\\\\server\\share\\out"_s;
    // The separator after a bare share stays, as it does after a drive root; with any folder
    // below, a trailing one is removed.
    QTest::newRow("win: share root keeps its separator") << W << u"//server/share/"_s << u"\\\\server\\share\\"_s;
    QTest::newRow("win: relative") << W << u"out"_s << u"C:\\Users\\u\\out"_s;
    QTest::newRow("win: dot relative") << W << u".\\out"_s << u"C:\\Users\\u\\out"_s;
    QTest::newRow("win: chinese relative") << W << u"视频\\成品"_s << u"C:\\Users\\u\\视频\\成品"_s;
    // Dots standing for the same folder are removed, but dot-dot is left in the path and not
    // worked out.
    QTest::newRow("win: dot-dot kept") << W << u"..\\out"_s << u"C:\\Users\\u\\..\\out"_s;
    // A path that has a root but no drive takes the drive of the home folder.
    QTest::newRow("win: root without drive") << W << u"\\out"_s << u"C:\\out"_s;
    // The home folder lies on this drive, so the rest is taken relative to it. The next row names
    // another drive, for which no such base is known, and the text stays as typed.
    QTest::newRow("win: home drive without root") << W << u"C:out"_s << u"C:\\Users\\u\\out"_s;
    QTest::newRow("win: other drive without root") << W << u"D:out"_s << u"D:out"_s;
    QTest::newRow("win: tilde not expanded") << W << u"~\\out"_s << u"C:\\Users\\u\\~\\out"_s;
    QTest::newRow("win: runs of separators") << W << u"D:\\\\a//b\\.\\c\\"_s << u"D:\\a\\b\\c"_s;
    QTest::newRow("win: letter case kept") << W << u"d:\\Out"_s << u"d:\\Out"_s;
    // White space here includes the full-width space U+3000, which Chinese input methods type. A
    // field of nothing else counts as empty, as a row below shows.
    QTest::newRow("win: white space trimmed") << W << u" \t D:\\out \u3000"_s << u"D:\\out"_s;
    QTest::newRow("win: empty: the reported desktop") << W << QString() << u"C:\\Users\\u\\Desktop\\转码输出"_s;
    QTest::newRow("win: full-width spaces only") << W << u"\u3000 \u3000"_s << u"C:\\Users\\u\\Desktop\\转码输出"_s;
    QTest::newRow("posix: absolute") << P << u"/srv/out/"_s << u"/srv/out"_s;
    QTest::newRow("posix: root") << P << u"/"_s << u"/"_s;
    QTest::newRow("posix: relative") << P << u"out"_s << u"/home/u/out"_s;
    QTest::newRow("posix: dot-dot kept") << P << u"../out"_s << u"/home/u/../out"_s;
    // The same character separates folders under the Windows rules, so the flavor must be passed
    // along and not guessed from the text.
    QTest::newRow("posix: backslash is a name character") << P << u"a\\b"_s << u"/home/u/a\\b"_s;
    QTest::newRow("posix: runs and dots") << P << u"//srv//./out/"_s << u"/srv/out"_s;
    QTest::newRow("posix: tilde not expanded") << P << u"~/out"_s << u"/home/u/~/out"_s;
    QTest::newRow("posix: empty") << P << u" "_s << u"/home/u/桌面/转码输出"_s;
}

void TestOutputPlanning::root()
{
    QFETCH(PathFlavor, flavor);
    QFETCH(QString, field);
    FakeWindowsDisk disk;
    QTEST(resolve_out_root(field, flavor == PathFlavor::Windows ? WindowsHome : PosixHome, disk, flavor), "root");
    // Working out the root only reads the disk; the folder is made later.
    QVERIFY(disk.created.isEmpty());
}

void TestOutputPlanning::default_root_without_a_reported_desktop()
{
    // With no desktop reported, the function has to pick between the usual places by looking at
    // the disk.
    const RootDefaults noDesktop{u"C:\\Users\\u"_s, QString()};
    FakeWindowsDisk disk;
    // The plain Desktop folder being there is not enough: the OneDrive one is still chosen.
    disk.folders.insert(u"c:\\users\\u\\desktop"_s);
    QCOMPARE(resolve_out_root(QString(), noDesktop, disk, PathFlavor::Windows),
             u"C:\\Users\\u\\OneDrive\\Desktop\\转码输出"_s);
    // Once the output folder itself exists under the plain Desktop, that one is used, so earlier
    // and later outputs stay together.
    disk.folders.insert(u"c:\\users\\u\\desktop\\转码输出"_s);
    QCOMPARE(resolve_out_root(QString(), noDesktop, disk, PathFlavor::Windows), u"C:\\Users\\u\\Desktop\\转码输出"_s);
}

void TestOutputPlanning::native_root_is_a_file()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"taken"_s);
    // Puts an empty file where the output folder should go.
    QFile(file).open(QIODevice::WriteOnly);
    NativeFileSystem disk;
    const Result<void> onFile = make_output_folder(disk, file);
    QVERIFY(!onFile);
    // The message must open with the fixed words and name the folder the way this system writes
    // paths.
    QVERIFY2(onFile.error().startsWith(u"无法创建输出文件夹："_s), qPrintable(onFile.error()));
    QVERIFY2(onFile.error().contains(QDir::toNativeSeparators(file)), qPrintable(onFile.error()));

    // A folder below a file cannot be made either, and the message names the whole path that was
    // asked for.
    const Result<void> below = make_output_folder(disk, file + u"/below"_s);
    QVERIFY(!below);
    QVERIFY2(below.error().contains(QDir::toNativeSeparators(file + u"/below"_s)), qPrintable(below.error()));
}

void TestOutputPlanning::base_name_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("plain") << u"a.mp4"_s << u"a_转码"_s;
    QTest::newRow("last extension only") << u"a.b.MP4"_s << u"a.b_转码"_s;
    // A dot at the very start belongs to the name, so there is no extension to cut off.
    QTest::newRow("leading dot is not an extension") << u".hidden"_s << u".hidden_转码"_s;
    QTest::newRow("leading dot then extension") << u".a.mkv"_s << u".a_转码"_s;
    QTest::newRow("no extension") << u"clip"_s << u"clip_转码"_s;
    // The name contains what QString::arg would take for a placeholder. It must come through
    // untouched, which rules out using it as a format text.
    QTest::newRow("percent signs") << u"100%1.avi"_s << u"100%1_转码"_s;
}

void TestOutputPlanning::base_name()
{
    QFETCH(QString, name);
    QTEST(output_base_name(name), "base");
}

void TestOutputPlanning::windows_plans_data()
{
    // When true, the source's folders are repeated below the root; when false, all outputs go
    // straight into it.
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("outputs");

    const QString R = u"E:\\out"_s;
    // The drive letter or the server and share are left out, and the folders after them are kept.
    // A file at the top of a drive or share lands in the root itself.
    QTest::newRow("mirror folders")
        << true << u"mp4"_s << QStringList()
        << QStringList{u"D:\\Videos\\2024\\a.mp4"_s, u"D:\\a.mp4"_s, u"\\\\server\\share\\dir\\a.mp4"_s,
                       u"\\\\server\\share\\b.mp4"_s}
        << QStringList{R + u"\\Videos\\2024\\a_转码.mp4"_s, R + u"\\a_转码.mp4"_s, R + u"\\dir\\a_转码.mp4"_s,
                       R + u"\\b_转码.mp4"_s};
    // Without the drive letters both sources lead to the same folder and name, so the second gets
    // a number.
    QTest::newRow("same folder on two drives") << true << u"mp4"_s << QStringList()
                                               << QStringList{u"C:\\clips\\a.mp4"_s, u"D:\\clips\\a.mp4"_s}
                                               << QStringList{R + u"\\clips\\a_转码.mp4"_s, R + u"\\clips\\a_转码(1).mp4"_s};
    QTest::newRow("one folder, two sources of one name")
        << false << u"mp4"_s << QStringList() << QStringList{u"C:\\x\\clip.mp4"_s, u"C:\\y\\clip.mp4"_s}
        << QStringList{R + u"\\clip_转码.mp4"_s, R + u"\\clip_转码(1).mp4"_s};
    // The plain name and number 1 are both taken, the latter in other letter case, so the first
    // free number is 2.
    QTest::newRow("names already on disk")
        << false << u"mp4"_s << QStringList{R + u"\\clip_转码.mp4"_s, R + u"\\CLIP_转码(1).MP4"_s}
        << QStringList{u"C:\\x\\clip.mp4"_s} << QStringList{R + u"\\clip_转码(2).mp4"_s};
    // Names clash regardless of case, yet each output keeps the case of its own source.
    QTest::newRow("letter case clashes") << false << u"mp4"_s << QStringList()
                                         << QStringList{u"C:\\x\\Clip.mp4"_s, u"C:\\y\\clip.mp4"_s}
                                         << QStringList{R + u"\\Clip_转码.mp4"_s, R + u"\\clip_转码(1).mp4"_s};
    QTest::newRow("a folder in the way") << false << u"mp4"_s << QStringList{R + u"\\a_转码.mp4"_s}
                                         << QStringList{u"C:\\a.mp4"_s} << QStringList{R + u"\\a_转码(1).mp4"_s};
    QTest::newRow("extension is the container key") << false << u"mkv"_s << QStringList()
                                                    << QStringList{u"C:\\a.b.MP4"_s} << QStringList{R + u"\\a.b_转码.mkv"_s};
}

void TestOutputPlanning::windows_plans()
{
    QFETCH(bool, mirror);
    QFETCH(QString, container);
    QFETCH(QStringList, onDisk);
    QFETCH(QStringList, sources);
    FakeWindowsDisk disk;
    // Folded here because the fake disk looks paths up in that form.
    for (const QString &path : onDisk)
        disk.files.insert(path.toCaseFolded());
    const OutputPlan plan = plan_output_paths(u"E:\\out"_s, sources, mirror, container, disk, PathFlavor::Windows);
    QCOMPARE(plan.root, u"E:\\out"_s);
    // Paths come back in the order of the sources, one for each.
    QTEST(plan.paths, "outputs");
    QVERIFY(disk.created.isEmpty());
}

void TestOutputPlanning::posix_plans_on_disk()
{
    // Asks for the system's own flavor, as the files made below need a disk on which clip and Clip
    // are two names.
    if (native_path_flavor() != PathFlavor::Posix)
        QSKIP("Names that differ only in letter case are one name here.");
    QTemporaryDir dir;
    const QString root = dir.filePath(u"out"_s);
    QVERIFY(QDir().mkpath(root + u"/src/x"_s));
    QFile(root + u"/clip_转码.mp4"_s).open(QIODevice::WriteOnly);
    QFile(root + u"/Clip_转码(1).mp4"_s).open(QIODevice::WriteOnly);
    NativeFileSystem disk;

    OutputPlan plan = plan_output_paths(
        root, {u"/src/x/clip.mp4"_s, u"/src/y/Clip.mp4"_s, u"/src/z/clip.mp4"_s}, false, u"mp4"_s, disk,
        PathFlavor::Posix);
    // The plain clip name is on disk, so the first source gets 1; only Clip has a file with that
    // number. The second finds its plain name free. The third must also avoid the name just
    // planned for the first, though it is not on disk yet, and gets 2.
    QCOMPARE(plan.paths, (QStringList{root + u"/clip_转码(1).mp4"_s, root + u"/Clip_转码.mp4"_s,
                                       root + u"/clip_转码(2).mp4"_s}));

    // Mirrored, the two sources go to different folders, and neither needs a number.
    plan = plan_output_paths(root, {u"/src/x/a.avi"_s, u"/y/a.avi"_s}, true, u"mp4"_s, disk, PathFlavor::Posix);
    QCOMPARE(plan.paths, (QStringList{root + u"/src/x/a_转码.mp4"_s, root + u"/y/a_转码.mp4"_s}));
    // Planning makes nothing.
    QVERIFY(!QFileInfo::exists(root + u"/y"_s));
}

void TestOutputPlanning::a_refused_folder_is_told()
{
    FakeWindowsDisk disk;
    // Folded like every key of the fake disk, while the call below uses the usual spelling.
    disk.refusing.insert(u"e:\\out\\locked"_s);
    const Result<void> made = make_output_folder(disk, u"E:\\out\\locked"_s);
    QVERIFY(!made);
    // The folder and the reason are both told, on separate lines.
    QCOMPARE(made.error(),
             u"无法创建输出文件夹：E:\\out\\locked\n没有权限：无法读取源文件或写入输出文件夹，请换一个输出文件夹后重试。"_s);
    // The cause is also kept as a value, so callers need not read it out of the text.
    QCOMPARE(made.write_error(), WriteError::NoPermission);
    QVERIFY(make_output_folder(disk, u"E:\\out\\ok"_s));
    // Only the folder that worked was recorded, which shows that the refusal left nothing behind.
    QCOMPARE(disk.created, QStringList{u"E:\\out\\ok"_s});
}

void TestOutputPlanning::windows_plans_on_disk()
{
    if (native_path_flavor() != PathFlavor::Windows)
        QSKIP("Drive letters and names without letter case are Windows's.");
    QTemporaryDir dir;
    const QString root = QDir::toNativeSeparators(dir.filePath(u"Out"_s));
    QVERIFY(QDir().mkpath(root));
    // Takes the name for later outputs placed straight into the root; it does not stand in the way
    // of the mirrored ones, which go into subfolders.
    QFile(root + u"\\CLIP_转码.MP4"_s).open(QIODevice::WriteOnly);
    NativeFileSystem disk;
    // Forward slashes in the root, and a name that differs from one on disk only in case.
    OutputPlan plan =
        plan_output_paths(normal_form(dir.filePath(u"out"_s), PathFlavor::Windows),
                          {u"D:\\素材\\clip.mov"_s, u"\\\\server\\share\\x\\Clip.mkv"_s, u"E:/y/clip.avi"_s},
                          true, u"mp4"_s, disk, PathFlavor::Windows);
    const QString out = QDir::toNativeSeparators(dir.filePath(u"out"_s));
    QCOMPARE(plan.paths, (QStringList{out + u"\\素材\\clip_转码.mp4"_s, out + u"\\x\\Clip_转码.mp4"_s,
                                      out + u"\\y\\clip_转码.mp4"_s}));
    // The mirrored folders appear in the plan only.
    QVERIFY(!QFileInfo::exists(out + u"\\素材"_s));

    plan = plan_output_paths(root, {u"C:\\a\\clip.mov"_s, u"C:\\b\\CLIP.mov"_s}, false, u"mp4"_s, disk,
                             PathFlavor::Windows);
    // On this disk the existing file clashes with both sources and they clash with each other, so
    // they get 1 and 2 while keeping their letter case.
    QCOMPARE(plan.paths, (QStringList{root + u"\\clip_转码(1).mp4"_s, root + u"\\CLIP_转码(2).mp4"_s}));
}

void TestOutputPlanning::links_take_their_names()
{
    if (native_path_flavor() != PathFlavor::Posix)
        QSKIP("Links here need privileges that tests do not have.");
    // A dangling link and a link to a folder both take their names, so that nothing is
    // ever written through them.
    QTemporaryDir dir;
    const QString root = dir.filePath(u"out"_s);
    QVERIFY(QDir().mkpath(root));
    // The target does not exist, so a check that follows links would call this name free. The link
    // itself has to count.
    QVERIFY(QFile::link(dir.filePath(u"nowhere/target.mp4"_s), root + u"/a_转码.mp4"_s));
    QVERIFY(QFile::link(dir.path(), root + u"/b_转码.mp4"_s));
    NativeFileSystem disk;
    const OutputPlan plan =
        plan_output_paths(root, {u"/src/a.mov"_s, u"/src/b.mov"_s}, false, u"mp4"_s, disk, PathFlavor::Posix);
    QCOMPARE(plan.paths, (QStringList{root + u"/a_转码(1).mp4"_s, root + u"/b_转码(1).mp4"_s}));
    // The folder that the dangling link points into was not made on the way.
    QVERIFY(!QFileInfo::exists(dir.filePath(u"nowhere"_s)));
    // The second link leads to this folder, so anything written through it would show up beside
    // out.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"out"_s});
}

void TestOutputPlanning::links_out_of_the_root_are_refused()
{
    if (native_path_flavor() != PathFlavor::Posix)
        QSKIP("Links here need privileges that tests do not have.");
    // Mirrored folders: out/tmp leads outside the root, out/home does not.
    QTemporaryDir dir;
    const QString root = dir.filePath(u"out"_s);
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(dir.filePath(u"outside"_s)));
    // A source under /tmp is mirrored to out/tmp, which is this link, and its output would land in
    // the folder outside.
    QVERIFY(QFile::link(dir.filePath(u"outside"_s), root + u"/tmp"_s));
    QVERIFY(QFile::link(root, root + u"/home"_s)); // leads back into the root
    PlanInputs inputs;
    // Ids are given by position, starting at 0, so an item's id and its index in the plan agree.
    for (const QString &source : {u"/tmp/trip/a.mov"_s, u"/tmp/b.mov"_s, u"/home/c.mov"_s})
        inputs.items << list_item(ItemId(inputs.items.size()), source, PathFlavor::Posix);
    // The last value turns mirroring on; without it no source folder would be repeated below the
    // root and neither link would be met.
    inputs.request = RunRequest{PresetChoice{PresetKey::Short, std::nullopt}, root, true};
    inputs.engine.encoder.name = u"libx264"_s;
    NativeFileSystem disk;
    const RunPlan plan = make_run_plan(inputs, disk, PathFlavor::Posix);
    const QString refusal = u"参数构建失败: 输出位置不在输出文件夹 %1 之内，已跳过"_s.arg(root);
    // The first item needs a further folder below the link and the second does not; both must be
    // refused.
    for (const int i : {0, 1}) {
        QVERIFY(plan.items[i].refusal);
        ItemState refused(ItemPhase::Failed);
        refused.failure = *plan.items[i].refusal;
        // The refusal is put into an item's state, as for a failed item, and checked in the words
        // that the status cell shows.
        QCOMPARE(status_cell(refused).text, refusal);
    }
    QVERIFY(!plan.items[2].refusal);
    // The planned path keeps the link's name instead of the place it leads to.
    QCOMPARE(plan.items[2].plannedPath, root + u"/home/c_转码.mp4"_s);
    // Nothing was made through the link.
    QCOMPARE(QDir(dir.filePath(u"outside"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestOutputPlanning::names_fit_the_file_system_data()
{
    QTest::addColumn<PathFlavor>("flavor");
    QTest::addColumn<QString>("stem"); // the source's name without its extension
    // The number added to the name; 0 adds none.
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    const auto P = PathFlavor::Posix;
    const auto W = PathFlavor::Windows;
    // "_转码.mp4" takes 11 bytes, "(1)" 3 more; a Chinese character takes 3.
    QTest::newRow("250 bytes fit") << P << QString(239, u'a') << 0 << QString(239, u'a') + u"_转码.mp4"_s;
    // 244 + 11 = 255 bytes, the longest name that needs no cut. The next row is 3 bytes over and
    // loses 3 letters.
    QTest::newRow("255 bytes fit") << P << QString(244, u'a') << 0 << QString(244, u'a') + u"_转码.mp4"_s;
    QTest::newRow("258 bytes lose 3 letters") << P << QString(247, u'a') << 0 << QString(244, u'a') + u"_转码.mp4"_s;
    // The number needs 3 bytes more, 244 + 14 = 258, and they are taken from the stem: the number
    // and the extension stay whole.
    QTest::newRow("255 bytes with a number lose 3") << P << QString(244, u'a') << 1 << QString(241, u'a') + u"_转码(1).mp4"_s;
    // 82 x 3 + 11 = 257 bytes, 2 too many. Cutting 2 bytes would split a character, so a whole one
    // goes and the name ends up at 81 x 3 + 11 = 254.
    QTest::newRow("82 Chinese characters lose whole ones") << P << QString(82, u'长') << 0 << QString(81, u'长') + u"_转码.mp4"_s;
    // The longer number makes the ending 15 bytes: 80 x 3 + 15 = 255 just fits.
    QTest::newRow("and a number") << P << QString(82, u'长') << 12 << QString(80, u'长') + u"_转码(12).mp4"_s;
    // In UTF-16 units the same stem counts only 82, plus 7 for the ending, so nothing is cut.
    QTest::newRow("Windows counts UTF-16 units") << W << QString(82, u'长') << 0 << QString(82, u'长') + u"_转码.mp4"_s;
    // The ending with its number has 10 units, which leaves 245 for the stem.
    QTest::newRow("Windows over 255 units") << W << QString(250, u'长') << 1 << QString(245, u'长') + u"_转码(1).mp4"_s;
    // The emoji takes two units, which makes 247 + 2 + 7 = 256. Dropping one unit would be enough
    // for the limit but would leave half a character, so both go.
    QTest::newRow("a character outside the BMP stays whole")
        << W << QString(247, u'a') + QString::fromUcs4(U"😀", 1) << 0 << QString(247, u'a') + u"_转码.mp4"_s;
}

void TestOutputPlanning::names_fit_the_file_system()
{
    QFETCH(PathFlavor, flavor);
    QFETCH(QString, stem);
    QFETCH(int, n);
    const QString name = numbered_output_name(output_base_name(stem + u".mov"_s), n, u"mp4"_s, flavor);
    QTEST(name, "name");
    // The limit is checked in the unit each flavor counts in: UTF-16 units for Windows, UTF-8
    // bytes otherwise.
    QVERIFY((flavor == PathFlavor::Windows ? name.size() : name.toUtf8().size()) <= 255);
}

void TestOutputPlanning::a_picture_too_small_is_refused_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("refused");
    const QString openH264 = u"libopenh264"_s;
    QTest::newRow("one pixel") << openH264 << 1 << 1 << false << true;
    // One side below 16 is enough for a refusal, however long the other is.
    QTest::newRow("a thin strip") << openH264 << 640 << 8 << false << true;
    // Sixteen itself is accepted, so the limit is the smallest size allowed.
    QTest::newRow("sixteen either way") << openH264 << 16 << 16 << false << false;
    QTest::newRow("a copy encodes nothing") << openH264 << 1 << 1 << true << false;
    // A size of 0 means that it was not reported. It must not be taken for a tiny picture, so the
    // item goes ahead.
    QTest::newRow("a size unknown") << openH264 << 0 << 0 << false << false;
    QTest::newRow("Media Foundation as strict") << u"h264_mf"_s << 10 << 12 << false << true;
    // The limit depends on the encoder's name: the same 10x12 is refused under h264_mf in the row
    // above and accepted under h264.
    QTest::newRow("libx264 takes a 10x12") << u"h264"_s << 10 << 12 << false << false;
    QTest::newRow("libx264 takes one pixel") << u"h264"_s << 1 << 1 << false << false;
}

void TestOutputPlanning::a_picture_too_small_is_refused()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, copy);
    QFETCH(QString, encoder);
    QTemporaryDir dir;
    PlanInputs inputs;
    BatchItem item = list_item(1, dir.filePath(u"tiny.mp4"_s));
    StreamFacts picture;
    picture.type = StreamFacts::Type::Video;
    picture.codec = u"h264"_s;
    picture.width = width;
    picture.height = height;
    // The probe result is filled in by hand, so tiny.mp4 never has to exist and no tool is run.
    item.probe = ProbeResult{2.0, width, height, 1000, {picture}, {}};
    inputs.items << item;
    CustomOptions options;
    options.container = Container::Mp4;
    // Keeping the codec means that nothing is encoded, and the encoder's limit no longer applies.
    options.keep_codec = copy;
    inputs.request = RunRequest{PresetChoice{PresetKey::Custom, options}, dir.filePath(u"out"_s), false};
    inputs.engine.encoder.name = encoder;
    NativeFileSystem disk;
    const RunPlan plan = make_run_plan(inputs, disk, native_path_flavor());
    QFETCH(bool, refused);
    // The refusal comes from the plan itself, before anything would be started.
    QCOMPARE(plan.items[0].refusal.has_value(), refused);
    if (refused) {
        ItemState state(ItemPhase::Failed);
        state.failure = *plan.items[0].refusal;
        // One message covers both sides, so it is the same for the single pixel and for the thin
        // strip.
        QCOMPARE(status_cell(state).text, u"转码失败: 画面太小：宽或高不到 16 像素，转码引擎无法处理。"_s);
    }
}

void TestOutputPlanning::unidentified_streams_are_named_data()
{
    QTest::addColumn<QByteArray>("report"); // ffprobe's, as recorded
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("status"); // empty: not refused
    // There is no codec_name here, as when ffprobe meets a format that it has no decoder for; the
    // tag is all that tells the codec.
    const QByteArray dolbyAv1 = R"({"streams":[{"index":0,"codec_type":"video","codec_tag_string":"dav1",
        "width":3840,"height":2160}],"format":{"format_name":"mov,mp4,m4a,3gp,3g2,mj2","duration":"10.0"}})";
    const QString av1 = u"转码失败: 这台电脑的转码引擎不支持 AV1 视频。"_s;
    // Copying does not help: a picture that cannot be identified is refused in either container as
    // well as when encoding.
    QTest::newRow("a picture told by its tag, copied into MP4") << dolbyAv1 << u"mp4"_s << true << av1;
    QTest::newRow("a picture told by its tag, copied into MKV") << dolbyAv1 << u"mkv"_s << true << av1;
    QTest::newRow("a picture told by its tag, encoded") << dolbyAv1 << u"mp4"_s << false << av1;
    // With no codec name and an empty tag there is nothing to call the format by, so the message
    // speaks of the file's video format in general.
    QTest::newRow("a picture of no known tag")
        << QByteArray(R"({"streams":[{"index":0,"codec_type":"video","codec_tag_string":"[0][0][0][0]","width":640,
            "height":360}],"format":{"format_name":"matroska,webm","duration":"10.0"}})")
        << u"mp4"_s << true << u"转码失败: 这台电脑的转码引擎不支持这个文件的视频格式。"_s;
    // A sound on its own that cannot be read leaves nothing to convert, which is why the next two
    // rows expect a refusal.
    const QByteArray ac4 = R"({"streams":[{"index":0,"codec_type":"audio","codec_tag_string":"ac-4","channels":2}],
        "format":{"format_name":"mov,mp4,m4a,3gp,3g2,mj2","duration":"10.0"}})";
    QTest::newRow("a sound alone, copied into MKV") << ac4 << u"mkv"_s << true
                                                    << u"转码失败: 这台电脑的转码引擎不支持 AC-4 音频。"_s;
    QTest::newRow("a sound alone, encoded") << ac4 << u"mp4"_s << false
                                            << u"转码失败: 这台电脑的转码引擎不支持 AC-4 音频。"_s;
    // The picture here can be read, so the unreadable sound does not stop the file: the plan holds
    // no refusal and the status stays empty.
    QTest::newRow("an unknown sound beside a picture goes with a note")
        << QByteArray(R"({"streams":[{"index":0,"codec_type":"video","codec_name":"h264","width":640,"height":360},
            {"index":1,"codec_type":"audio","codec_tag_string":"ac-4","channels":2}],
            "format":{"format_name":"mov,mp4,m4a,3gp,3g2,mj2","duration":"10.0"}})")
        << u"mp4"_s << true << QString();
}

void TestOutputPlanning::unidentified_streams_are_named()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, container);
    QFETCH(bool, copy);
    QTemporaryDir dir;
    PlanInputs inputs;
    BatchItem item = list_item(1, dir.filePath(u"odd.mp4"_s));
    // Goes through the real parser, so the rows also cover how a missing codec name is read from
    // the report.
    item.probe = parse_probe_report(report);
    QVERIFY(item.probe);
    inputs.items << item;
    CustomOptions options;
    // Only "mkv" is recognised; every other value of the column means MP4.
    options.container = container == "mkv"_L1 ? Container::Mkv : Container::Mp4;
    options.keep_codec = copy;
    inputs.request = RunRequest{PresetChoice{PresetKey::Custom, options}, dir.filePath(u"out"_s), false};
    inputs.engine.encoder.name = u"libopenh264"_s;
    const RunPlan plan = make_run_plan(inputs, NativeFileSystem(), native_path_flavor());
    // Stays empty unless the plan refuses the item, which matches the rows that expect no refusal.
    QString status;
    if (plan.items[0].refusal) {
        ItemState state(ItemPhase::Failed);
        state.failure = *plan.items[0].refusal;
        status = status_cell(state).text;
    }
    QTEST(status, "status");
}

QTEST_GUILESS_MAIN(TestOutputPlanning)
#include "tst_output_planning.moc"
