#include "list/batch_session.h"
#include "run/run_control.h"
#include "fake_tools.h"
#include "scripted_prompts.h"
#include "window_parts.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The fake ffmpeg offers no usable encoder: the engine counts as missing.
class TestRunWithoutEngine : public QObject
{
    Q_OBJECT

private slots:
    void engine_missing_box_and_no_preview();
};

void TestRunWithoutEngine::engine_missing_box_and_no_preview()
{
    FakeTools fakes;
    fakes.script(u"ffmpeg"_s, u"[when -filters]\n[when -encoders]\nout  V....D libx264 libx264 (codec h264)\n"_s);
    fakes.script(u"ffprobe"_s, u"[always]\nout {\"format\":{\"duration\":\"1.0\"}}\n"_s);
    QTemporaryDir dir;
    MainWindow window;
    auto *prompts = new ScriptedPrompts;
    // The window takes ownership; the raw pointer is kept only to read what the prompts recorded,
    // so it must not be deleted here.
    window.set_prompts(std::unique_ptr<UserPrompts>(prompts));
    part<QLineEdit>(&window, "outputFolderEdit")->setText(dir.filePath(u"out"_s));
    QFile file(dir.filePath(u"a.mp4"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    window.session()->add_paths({file.fileName()});
    // Probing finishes asynchronously, so start is pressed only once no probe is pending.
    QTRY_COMPARE_WITH_TIMEOUT(window.session()->pending_probes(), 0, 20000);

    press_start(&window);
    QTRY_VERIFY_WITH_TIMEOUT(!prompts->shown.isEmpty(), 20000);
    QCOMPARE(prompts->shown, QStringList{u"缺少引擎|未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）\n\n"
                                         "请确认 ffmpeg 文件夹与程序放在一起（ffmpeg\\bin\\ffmpeg.exe）。"_s});
    // The refusal must come before any preview, and leave start enabled for another try.
    QVERIFY(prompts->previews.isEmpty());
    QVERIFY(!window.run_control()->running());
    QVERIFY(part<QPushButton>(&window, "startButton")->isEnabled());
}

QTEST_MAIN(TestRunWithoutEngine)
#include "tst_run_without_engine.moc"
