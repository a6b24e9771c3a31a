#include "list/batch_session.h"
#include "run/run_control.h"
#include "fake_tools.h"
#include "window_fixture.h"
#include "window_parts.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A batch left alone: the time it still needs, and a word when it ends.
class TestLongBatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void time_left_shows_once_known_and_goes_at_the_end();
    void inactive_window_calls_for_attention_at_the_end();

private:
    void start_one(const QString &ffmpegScript, const QString &duration);

    std::unique_ptr<FakeTools> m_fakes;
    WindowFixture m_ui;
};

void TestLongBatch::init()
{
    m_fakes = std::make_unique<FakeTools>();
    m_ui.open(WindowFixture::OwnOutputFolder);
}

void TestLongBatch::cleanup()
{
    m_ui.close();
}

void TestLongBatch::start_one(const QString &ffmpegScript, const QString &duration)
{
    m_fakes->script(u"ffprobe"_s, u"[always]\nout {\"format\":{\"duration\":\"%1\"}}\n"_s.arg(duration));
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[always]\n"_s + ffmpegScript);
    const QString clip = m_ui.dir->filePath(u"clip.mp4"_s);
    make_file(clip);
    m_ui.window->session()->add_paths({clip});
    QVERIFY(m_ui.wait_until_ready());
    press_start(m_ui.window);
    // The listing that ran when the window opened had no tool script yet; it runs again.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.window->run_control()->running(), 20000);
}

void TestLongBatch::time_left_shows_once_known_and_goes_at_the_end()
{
    // Five seconds of a 200-second clip every half second: ten times real time.
    QString script;
    for (int step = 1; step <= 16; ++step)
        script += u"out out_time_us=%1\nsleep 500\n"_s.arg(qint64(step) * 5000000);
    start_one(script + u"out progress=end\ntouch-output\n"_s, u"200"_s);
    auto *bar = part<QProgressBar>(m_ui.window, "totalBar");
    QCOMPARE(bar->format(), u"%p%"_s);
    QTRY_VERIFY_WITH_TIMEOUT(bar->format().startsWith(u"%p% · 剩余约 00:00:"_s), 10000);
    QCOMPARE(bar->accessibleDescription(), QString::number(bar->value()) + bar->format().mid(2));
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 15000);
    QCOMPARE(bar->format(), u"%p%"_s);
    QCOMPARE(bar->accessibleDescription(), u"100%"_s);
}

void TestLongBatch::inactive_window_calls_for_attention_at_the_end()
{
    // The window is not the active one: the end is announced as well as shown.
    start_one(u"out progress=end\ntouch-output\n"_s, u"2"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(m_ui.prompts->attention, QStringList{u"处理完成|处理完成：成功 1 个"_s});
    QVERIFY(m_ui.prompts->shown.last().startsWith(u"处理完成|"_s));

    // An active window needs no call.
    m_ui.window->show();
    m_ui.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_ui.window));
    press_start(m_ui.window);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(m_ui.prompts->attention.size(), 1);
}

QTEST_MAIN(TestLongBatch)
#include "tst_long_batch.moc"
