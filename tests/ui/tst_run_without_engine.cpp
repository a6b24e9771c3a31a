#include "fake_tools.h"
#include "main_window.h"
#include "scripted_prompts.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The fake ffmpeg offers no usable encoder: the engine counts as missing.
class TestRunWithoutEngine : public QObject
{
    Q_OBJECT

private slots:
    void engine_missing_box_then_failing_items();
};

void TestRunWithoutEngine::engine_missing_box_then_failing_items()
{
    FakeTools fakes;
    fakes.script(u"ffmpeg"_s, u"[when -encoders]\nout  V....D libx264 libx264 (codec h264)\n"_s);
    fakes.script(u"ffprobe"_s, u"[always]\nout {\"format\":{\"duration\":\"1.0\"}}\n"_s);
    QTemporaryDir dir;
    MainWindow window;
    auto *prompts = new ScriptedPrompts;
    window.set_prompts(std::unique_ptr<UserPrompts>(prompts));
    window.out_dir_edit->setText(dir.filePath(u"out"_s));
    QStringList sources;
    for (const QString &name : {u"a.mp4"_s, u"b.mp4"_s}) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        sources << file.fileName();
    }
    window._add_paths(sources);
    QTRY_VERIFY(window._probe_queue.isEmpty() && window.items.last().duration);

    window.start_btn->click();
    QCOMPARE(prompts->shown, QStringList{u"缺少引擎|未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）\n\n"
                                         "请确认 ffmpeg 文件夹与程序放在一起（ffmpeg\\bin\\ffmpeg.exe）。"_s});
    QVERIFY(prompts->previews.isEmpty());
    QVERIFY(!window._running);

    // Into a root confirmed earlier the run starts, and every item fails on its own.
    window._previewed_out_root = window._resolve_out_dir();
    window.start_btn->click();
    QTRY_VERIFY(!window._running);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(window.table->item(row, MainWindow::ColStatus)->text(),
                 u"参数构建失败: 未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）"_s);
    QCOMPARE(prompts->shown.last(), u"处理完成|处理完成：成功 0 个，失败 2 个\n\n输出文件夹：\n"_s + dir.filePath(u"out"_s));
}

QTEST_MAIN(TestRunWithoutEngine)
#include "tst_run_without_engine.moc"
