/*
 * Runs whole batches into real folders and checks both what is left on disk and what the status
 * column says when a name is taken, a run is cancelled or a folder refuses to be written.
 * initTestCase() makes a small clip for the tests to share; a test hands its clip to ready(),
 * starts the gate with request() and then waits on the run control. A start asks for a preview
 * first, which ConfirmingBatch answers by itself. The two refusal tests only prepare a folder and
 * leave the checking to refusal_reads_in_chinese().
 */
#include "media_clips.h"
#include "run/batch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A list and its run side whose previews are confirmed, after `on_preview` where set.
struct ConfirmingBatch : Batch
{
    // Runs after the plan is made and before it is agreed to, so a test can change the disk
    // between planning and writing. Left empty, the preview is simply confirmed.
    std::function<void(const RunPlan &)> on_preview;

    ConfirmingBatch()
    {
        // The lambda holds `this`, so a batch has to stay where it was built while its gate can
        // still signal.
        QObject::connect(&gate(), &StartGate::preview_requested, &gate(), [this](const RunPlan &plan) {
            if (on_preview)
                on_preview(plan);
            gate().answer_preview(true);
        });
    }
};

QString status_of(ConfirmingBatch &batch, int row)
{
    return batch.session().model()->index(row, FileListModel::ColStatus).data().toString();
}

} // namespace

// Whatever appears at an output name while a batch runs is never overwritten, and a
// finished name always means a finished file; with the real tools beside the program.
class TestWriteSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void file_created_while_the_preview_is_open_survives();
    void two_sessions_into_one_folder_give_two_files();
    void cancelled_item_leaves_only_its_temporary_file();
    void long_names_convert_twice_into_one_folder_data();
    void long_names_convert_twice_into_one_folder();
    void a_read_only_volume_reads_in_chinese();
    void a_folder_without_rights_reads_in_chinese();

private:
    // A run into `root`, and a folder to be made there, both refused with `sentence`.
    void refusal_reads_in_chinese(const QString &root, const QString &sentence);
    void ready(ConfirmingBatch &batch, const QString &clip);
    RunRequest request(const QString &root) const { return {PresetChoice{}, root, false}; }

    QTemporaryDir m_dir;
    QString m_clip;
};

void TestWriteSafety::initTestCase()
{
    m_clip = m_dir.filePath(u"src/clip.mp4"_s);
    QDir().mkpath(m_dir.filePath(u"src"_s));
    QVERIFY(make_clip(m_clip, 320, 240, 1.0));
}

void TestWriteSafety::ready(ConfirmingBatch &batch, const QString &clip)
{
    batch.session().add_paths({clip});
    // A start needs the clip's probe and the engine's abilities, both of which arrive through the
    // event loop. A timeout here marks the test failed but returns only from ready(), not from its
    // caller.
    QTRY_VERIFY_WITH_TIMEOUT(batch.session().pending_probes() == 0 && batch.session().engine().known(), 30000);
}

void TestWriteSafety::file_created_while_the_preview_is_open_survives()
{
    const QString root = m_dir.filePath(u"preview"_s);
    ConfirmingBatch batch;
    ready(batch, m_clip);
    const QByteArray theirs = "made by someone else while the preview was open";
    batch.on_preview = [&theirs, &root](const RunPlan &plan) {
        // The folder too: nothing is made before the user agrees.
        QVERIFY(QDir().mkpath(root));
        QFile file(plan.items.first().plannedPath);
        // NewOnly fails on an existing file, so this also shows that the planned name was still
        // free during the preview. A failed check leaves only this lambda; the preview is
        // confirmed all the same.
        QVERIFY(file.open(QIODevice::NewOnly) && file.write(theirs) == theirs.size());
    };
    batch.gate().start(request(root));
    // The start must be seen before the end is awaited: `!running()` alone is already true before
    // the run begins.
    QTRY_VERIFY_WITH_TIMEOUT(batch.control().running(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!batch.control().running(), 60000);
    QCOMPARE(read_bytes(root + u"/clip_转码.mp4"_s), theirs);
    QCOMPARE(status_of(batch, 0), u"完成（另存为 clip_转码(1).mp4）"_s);
    QVERIFY(probe_streams(root + u"/clip_转码(1).mp4"_s).ok);
    // The exact listing also rules out a leftover temporary file. Sorted by name, "(" comes before
    // ".", which puts the numbered file first.
    QCOMPARE(QDir(root).entryList(QDir::Files, QDir::Name), (QStringList{u"clip_转码(1).mp4"_s, u"clip_转码.mp4"_s}));
}

void TestWriteSafety::two_sessions_into_one_folder_give_two_files()
{
    const QString root = m_dir.filePath(u"shared"_s);
    ConfirmingBatch first;
    ConfirmingBatch second;
    ready(first, m_clip);
    ready(second, m_clip);
    // Both plan the same free name before either writes.
    first.gate().start(request(root));
    second.gate().start(request(root));
    QTRY_VERIFY_WITH_TIMEOUT(first.control().running() && second.control().running(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!first.control().running() && !second.control().running(), 60000);
    QCOMPARE(QDir(root).entryList(QDir::Files, QDir::Name), (QStringList{u"clip_转码(1).mp4"_s, u"clip_转码.mp4"_s}));
    for (const QString &name : QDir(root).entryList(QDir::Files)) {
        const ClipFacts facts = probe_streams(root + u'/' + name);
        QVERIFY2(facts.ok && facts.video_codec == u"h264"_s, qPrintable(name));
    }
    // Which list wins the plain name is a matter of timing, so the statuses are compared sorted;
    // the plain one is a prefix of the other and comes first.
    QStringList statuses{status_of(first, 0), status_of(second, 0)};
    statuses.sort();
    QCOMPARE(statuses, (QStringList{u"完成"_s, u"完成（另存为 clip_转码(1).mp4）"_s}));
}

void TestWriteSafety::long_names_convert_twice_into_one_folder_data()
{
    QTest::addColumn<QString>("stem");
    // The planned names take 250, 255 and 258 bytes; "_转码.mp4" takes 11.
    QTest::newRow("250 bytes") << QString(239, u'a');
    QTest::newRow("255 bytes") << QString(244, u'a');
    QTest::newRow("258 bytes") << QString(247, u'a');
    // Counted in bytes, not characters: 82 characters of three bytes are 246, and with the 11 of
    // the ending 257, over 255. The source name, with ".mp4" alone, takes 250 and still fits.
    QTest::newRow("82 Chinese characters") << QString(82, u'长');
}

void TestWriteSafety::long_names_convert_twice_into_one_folder()
{
    if (native_path_flavor() == PathFlavor::Windows)
        QSKIP("Windows limits the whole path as well, which these names alone overrun");
    QFETCH(QString, stem);
    const QString source = m_dir.filePath(u"src/"_s + stem + u".mp4"_s);
    QVERIFY(QFile::copy(m_clip, source));
    // The stems differ in length (239, 244, 247 and 82), so each row starts with a folder of its
    // own.
    const QString root = m_dir.filePath(u"long-%1"_s.arg(stem.size()));
    // The second round is a new batch that finds the first one's file already on disk. Both must
    // end with the plain status, without the note about another name that a file appearing after
    // the plan brings.
    for (int run = 0; run < 2; ++run) {
        ConfirmingBatch batch;
        ready(batch, source);
        batch.gate().start(request(root));
        QTRY_VERIFY_WITH_TIMEOUT(batch.control().running(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!batch.control().running(), 60000);
        QCOMPARE(status_of(batch, 0), u"完成"_s);
    }
    const QStringList names = QDir(root).entryList(QDir::Files);
    QCOMPARE(names.size(), 2);
    for (const QString &name : names) {
        // Common Linux file systems limit a name to 255 bytes, hence the size in UTF-8. The ending
        // must survive the shortening too.
        QVERIFY2(name.endsWith(u".mp4"_s) && name.toUtf8().size() <= 255, qPrintable(name));
        QVERIFY2(probe_streams(root + u'/' + name).ok, qPrintable(name));
    }
    QFile::remove(source);
}

void TestWriteSafety::cancelled_item_leaves_only_its_temporary_file()
{
    const QString longClip = m_dir.filePath(u"src/long.mp4"_s);
    // Thirty seconds of 720p leave time to cancel while the conversion is still under way.
    QVERIFY(make_clip(longClip, 1280, 720, 30.0));
    const QString root = m_dir.filePath(u"cancelled"_s);
    ConfirmingBatch batch;
    ready(batch, longClip);
    batch.gate().start(request(root));
    QTRY_VERIFY_WITH_TIMEOUT(status_of(batch, 0).startsWith(u"转码中 "_s), 60000);
    // Once media has reached the disk past the header (ffmpeg writes in blocks of 32 KiB);
    // a partial that holds none would be removed.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(root + u"/long_转码.mp4.part"_s).size() > 64 * 1024, 60000);
    batch.control().cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!batch.control().running(), 30000);
    QCOMPARE(status_of(batch, 0), u"已取消"_s);
    // The unfinished file keeps its ".part" ending and nothing stands at the final name, so a
    // cancelled run cannot be taken for a finished one.
    QCOMPARE(QDir(root).entryList(QDir::Files), QStringList{u"long_转码.mp4.part"_s});
    QVERIFY(QFileInfo(root + u"/long_转码.mp4.part"_s).size() > 0);
}

void TestWriteSafety::a_read_only_volume_reads_in_chinese()
{
    // A locked SD card or a read-only mount: a folder of one, mounted here for the test.
    const QString volume = m_dir.filePath(u"locked"_s);
    QVERIFY(QDir().mkpath(volume));
    // Mounting usually needs the superuser. A refusal and a missing `mount` program both give a
    // value other than 0, and the test is skipped.
    if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"ro,size=512m"_s, u"tmpfs"_s, volume}) != 0)
        QSKIP("This machine does not let the test mount a read-only volume.");
    // Made only once the mount has succeeded, and run on every way out, a failed check included,
    // so that the temporary folder can be removed afterwards.
    const auto unmount = qScopeGuard([&volume] { QProcess::execute(u"umount"_s, {volume}); });
    refusal_reads_in_chinese(volume, u"输出文件夹所在的磁盘是只读的（例如锁定的 SD 卡）：请换一个输出文件夹后重试。"_s);
}

void TestWriteSafety::a_folder_without_rights_reads_in_chinese()
{
    const QString folder = m_dir.filePath(u"forbidden"_s);
    QVERIFY(QDir().mkpath(folder));
    // Rights bind every user but the superuser, whom only a file system flag stops.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // The flag goes first, because an immutable folder refuses a change of its permissions. With
    // the right to write back, the temporary folder can be cleared.
    const auto unlock = qScopeGuard([&folder] {
        QProcess::execute(u"chattr"_s, {u"-i"_s, folder});
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Tries a real write instead of reading the permission bits, which say nothing about what the
    // superuser may do.
    const auto writable = [&folder] {
        QFile probe(folder + u"/probe"_s);
        const bool opened = probe.open(QIODevice::WriteOnly);
        probe.remove();
        return opened;
    };
    if (writable())
        QProcess::execute(u"chattr"_s, {u"+i"_s, folder});
    if (writable())
        QSKIP("Here nothing keeps this user from writing into a folder.");
    refusal_reads_in_chinese(folder, u"没有权限：无法读取源文件或写入输出文件夹，请换一个输出文件夹后重试。"_s);
}

void TestWriteSafety::refusal_reads_in_chinese(const QString &root, const QString &sentence)
{
    // Its root exists: the row says why its output could not be made.
    ConfirmingBatch batch;
    QStringList notices;
    QObject::connect(&batch.gate(), &StartGate::notice_raised, &batch.gate(),
                     [&notices](const Notice &notice) { notices << notice.text; });
    ready(batch, m_clip);
    // Set up before the start, so that a run that ends quickly is not missed.
    QSignalSpy finished(&batch.control(), &RunControl::run_finished);
    batch.gate().start(request(root));
    // If a box was raised in place of a run, its text becomes the failure message.
    QVERIFY2(finished.wait(60000), qPrintable(notices.join(u'|')));
    QCOMPARE(status_of(batch, 0), u"转码失败: "_s + sentence);
    const ItemState *failed = batch.session().model()->failed_state(0);
    QVERIFY(failed);
    QCOMPARE(failure_sentence(failed->failure), sentence);
    QVERIFY(!failed->details.errorLines.isEmpty());

    // A folder to be made there: the box says so in Chinese alone.
    QVERIFY(notices.isEmpty());
    // Up to here the refusal showed in the row alone. The second start, with the same batch, fails
    // earlier, at making the folder, and so has to raise exactly one notice.
    const QString folder = root + u"/sub"_s;
    batch.gate().start(request(folder));
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 30000);
    QCOMPARE(notices[0], u"无法创建输出文件夹："_s + QDir::toNativeSeparators(folder) + u'\n' + sentence);
}

QTEST_GUILESS_MAIN(TestWriteSafety)
#include "tst_write_safety.moc"
