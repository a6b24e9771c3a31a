/*
 * Runs the whole window on generated clips with the real ffmpeg tools and judges it by what lands
 * on disk. One test converts a folder twice, changing the output layout and the preset in between,
 * and probes each output. The other closes the window during a run and follows the process ids it
 * noted beforehand. The controls are found by object name, and each start waits until the files
 * are probed and the engine is known.
 */
#include "list/batch_session.h"
#include "run/run_control.h"
#include "fake_tools.h"
#include "media_clips.h"
#include "path_rules.h"
#include "scripted_prompts.h"
#include "window_parts.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A digest of the content shows a change that leaves the size as it was.
QByteArray digest(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// The whole program with the real tools beside it, on clips of four containers.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void folder_in_two_presets_and_modes();
    void closing_mid_run_leaves_no_child();
};

void TestEndToEnd::folder_in_two_presets_and_modes()
{
    QTemporaryDir dir;
    // The space and the non-ASCII letters travel through the listing, the tool's arguments and the
    // mirrored output path.
    const QString src = dir.filePath(u"素材 folder"_s);
    QDir().mkpath(src);
    QMap<QString, QByteArray> before;
    for (const QString &name : {u"a.mp4"_s, u"b.avi"_s, u"c.mov"_s, u"d.mkv"_s}) {
        QVERIFY(make_clip(src + u'/' + name, 320, 180, 1.0));
        before[name] = digest(src + u'/' + name);
    }

    MainWindow window;
    auto *prompts = new ScriptedPrompts;
    window.set_prompts(std::unique_ptr<UserPrompts>(prompts));
    // The click below asks for a folder and gets this answer at once, so it has to be set first.
    prompts->directory = src;
    part<QPushButton>(&window, "addFolderButton")->click();
    // The rows are in the list as soon as the click returns; only the probes come later.
    QCOMPARE(shown_model(&window)->rowCount(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(window.session()->pending_probes(), 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(window.session()->engine().known(), 30000);

    // short, mode A: mirrored below the root.
    const QString rootA = dir.filePath(u"out A"_s);
    part<QLineEdit>(&window, "outputFolderEdit")->setText(rootA);
    press_start(&window);
    // The start is no longer pending when press_start returns, so the preview has already been
    // answered.
    QCOMPARE(prompts->previews.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!window.run_control()->running(), 120000);
    QCOMPARE(part<QLabel>(&window, "statusLabel")->text(), u"处理完成：成功 4 个"_s);
    for (const QString &base : {u"a"_s, u"b"_s, u"c"_s, u"d"_s}) {
        // Mirrored without the drive.
        const QString mirrored = components_after_anchor(QDir(src).absolutePath(), native_path_flavor()).join(u'/');
        // A source folder /tmp/x/s gives <root>/tmp/x/s/a_转码.mp4: the full path of the source is
        // rebuilt below the output root.
        const ClipFacts facts = probe_streams(rootA + u'/' + mirrored + u'/' + base + u"_转码.mp4"_s);
        QVERIFY2(facts.ok, qPrintable(base));
        QCOMPARE(facts.video_codec, u"h264"_s);
        QCOMPARE(facts.audio_codec, u"aac"_s);
        QCOMPARE(facts.width, 320);
        QVERIFY(qAbs(facts.fps - 30.0) < 0.5);
    }

    // custom mkv at 24 fps, mode B: all in one folder.
    const QString rootB = dir.filePath(u"out B"_s);
    part<QLineEdit>(&window, "outputFolderEdit")->setText(rootB);
    part<QRadioButton>(&window, "modeFlat")->click();
    part<QRadioButton>(&window, "presetCustom")->click();
    part<QComboBox>(&window, "formatBox")->setCurrentIndex(1);
    part<QComboBox>(&window, "fpsBox")->setCurrentIndex(1);
    press_start(&window);
    // Counts both starts, so the second run asked for a preview of its own.
    QCOMPARE(prompts->previews.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!window.run_control()->running(), 120000);
    QCOMPARE(part<QLabel>(&window, "statusLabel")->text(), u"处理完成：成功 4 个"_s);
    // Comparing the full listing also shows that nothing but the four outputs is left in the
    // folder.
    QCOMPARE(QDir(rootB).entryList(QDir::Files, QDir::Name),
             (QStringList{u"a_转码.mkv"_s, u"b_转码.mkv"_s, u"c_转码.mkv"_s, u"d_转码.mkv"_s}));
    for (const QString &name : QDir(rootB).entryList(QDir::Files)) {
        const ClipFacts facts = probe_streams(rootB + u'/' + name);
        QCOMPARE(facts.video_codec, u"h264"_s);
        QVERIFY(qAbs(facts.fps - 24.0) < 0.5);
    }

    // Checked after both runs, so neither of them has altered a source.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(digest(src + u'/' + it.key()), it.value());
    // Nothing was written beside the sources either.
    QCOMPARE(QDir(src).entryList(QDir::Files).size(), 4);
}

void TestEndToEnd::closing_mid_run_leaves_no_child()
{
    QTemporaryDir dir;
    QStringList clips;
    for (const QString &name : {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s}) {
        clips << dir.filePath(name);
        // Thirty seconds of larger video keep the conversions going long enough for the close to
        // fall in the middle.
        QVERIFY(make_clip(clips.last(), 1280, 720, 30.0));
    }
    auto *window = new MainWindow;
    window->set_prompts(std::make_unique<ScriptedPrompts>());
    // Two at once, as on a machine of four cores.
    window->start_gate()->set_machine([] { return MachineResources{4, 0}; });
    window->add_paths(clips);
    QTRY_VERIFY_WITH_TIMEOUT(window->session()->pending_probes() == 0 && window->session()->engine().known(), 30000);
    part<QLineEdit>(window, "outputFolderEdit")->setText(dir.filePath(u"out"_s));
    window->show();
    press_start(window);
    // Three files but two children: the third file has to wait its turn.
    QTRY_COMPARE_WITH_TIMEOUT(window->run_control()->child_process_ids().size(), 2, 30000);
    // Copied now, because the run control goes away with the window.
    const QList<qint64> children = window->run_control()->child_process_ids();
    // Both rows show progress, so the children are converting and not merely started.
    QTRY_VERIFY_WITH_TIMEOUT(shown_statuses(window).mid(0, 2).join(u'|').count(u"转码中 "_s) == 2, 60000);
    QCOMPARE(part<QLabel>(window, "statusLabel")->toolTip(), u"正在处理：a.mp4、b.mp4"_s);

    // close returns true only if the window accepts it, here with a run under way.
    QVERIFY(window->close());
    delete window;
    // On Linux this asks for more than a dead child: a zombie still has its /proc entry and fails
    // the check until it is waited for.
    for (const qint64 pid : children)
        QTRY_VERIFY_WITH_TIMEOUT(process_reaped(pid), 20000);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
