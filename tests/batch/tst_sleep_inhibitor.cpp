#include "list/batch_session.h"
#include "fake_tools.h"
#include "run/batch.h"

#include <QDir>
#include <QFile>
#include "private_logind.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The log entry of one Inhibit call, its arguments joined by bars: what is held off, who asks,
// why, and the mode.
const QString Taken = u"inhibit sleep:idle|Quorvane|正在批量转码|block"_s;

} // namespace

// The run control keeps the machine awake for exactly as long as a run lasts, against
// a stand-in for logind on a private bus.
class TestSleepInhibitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void held_for_the_run_and_while_paused();
    void released_at_cancel();
    void released_when_the_session_closes_mid_run();
    void missing_service_changes_nothing_else();

private:
    QStringList events() const { return m_logind.calls(); }
    void start_run(const QString &ffmpegScript);

    QTemporaryDir m_dir;
    PrivateLogind m_logind;
    std::unique_ptr<FakeTools> m_fakes;
    std::unique_ptr<Batch> m_rig;
    // This pointer and the two below refer to parts of m_rig, which owns them. They are valid from
    // init until cleanup resets it.
    BatchSession *m_session = nullptr;
    RunControl *m_control = nullptr;
    StartGate *m_gate = nullptr;
};

void TestSleepInhibitor::initTestCase()
{
    QVERIFY2(m_logind.start(m_dir.filePath(u"logind.log"_s)), "no private bus with logind on it");
    m_fakes = std::make_unique<FakeTools>();
}

void TestSleepInhibitor::init()
{
    // The bus outlives each test, so its log is cleared here. Otherwise the calls of the test
    // before would count in the next one.
    QFile::remove(m_dir.filePath(u"logind.log"_s));
    m_fakes->script(u"ffprobe"_s, u"[always]\nout {\"format\":{\"duration\":\"2\"}}\n"_s);
    m_rig = std::make_unique<Batch>();
    m_session = &m_rig->session();
    m_control = &m_rig->control();
    m_gate = &m_rig->gate();
    // Has to be in place before a run starts, so that the request goes to the private bus and not
    // to the desktop's own logind.
    m_control->set_sleep_inhibitor(std::make_unique<SleepInhibitor>(m_logind.address()));
    // Starting a run asks for a preview to be confirmed. No user is there to answer, so the test
    // agrees at once.
    connect(m_gate, &StartGate::preview_requested, m_gate, [this] { m_gate->answer_preview(true); });
}

void TestSleepInhibitor::cleanup()
{
    m_rig.reset();
}

void TestSleepInhibitor::start_run(const QString &ffmpegScript)
{
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + ffmpegScript);
    const QString clip = m_dir.filePath(u"clip.mp4"_s);
    make_file(clip);
    m_session->add_paths({clip});
    // Waits until the clip has been probed and the engine is known, since both happen in the
    // background and the start below relies on them.
    QTRY_VERIFY_WITH_TIMEOUT(m_session->pending_probes() == 0 && m_session->engine().known(), 20000);
    m_gate->start({PresetChoice{}, m_dir.filePath(u"out"_s), false});
    QTRY_VERIFY_WITH_TIMEOUT(m_control->running(), 20000);
}

void TestSleepInhibitor::held_for_the_run_and_while_paused()
{
    // Installing the inhibitor must not take the lock; only a run may.
    QVERIFY(events().isEmpty());
    start_run(u"[always]\nout out_time_us=100000\nsleep 1200\ntouch-output\n"_s);
    QTRY_COMPARE_WITH_TIMEOUT(events(), QStringList{Taken}, 20000);
    m_control->toggle_pause();
    // Gives a wrongly sent release time to reach the log. Comparing at once could pass while such
    // a call was still on its way.
    QTest::qWait(300);
    QCOMPARE(events(), QStringList{Taken});
    m_control->toggle_pause();
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(events(), (QStringList{Taken, u"released"_s}), 20000);
}

void TestSleepInhibitor::released_at_cancel()
{
    // The encoder never ends by itself, so the release can only come from cancelling.
    start_run(u"[always]\nhang\n"_s);
    QTRY_COMPARE_WITH_TIMEOUT(events(), QStringList{Taken}, 20000);
    m_control->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(events(), (QStringList{Taken, u"released"_s}), 20000);
}

void TestSleepInhibitor::released_when_the_session_closes_mid_run()
{
    start_run(u"[always]\nhang\n"_s);
    QTRY_COMPARE_WITH_TIMEOUT(events(), QStringList{Taken}, 20000);
    // Here the session is closed without a cancel, and the lock must still be given back, or the
    // machine would be kept awake.
    m_control->shutdown();
    QTRY_COMPARE_WITH_TIMEOUT(events(), (QStringList{Taken, u"released"_s}), 20000);
}

void TestSleepInhibitor::missing_service_changes_nothing_else()
{
    // A bus where nobody answers for logind.
    m_control->set_sleep_inhibitor(std::make_unique<SleepInhibitor>(u"unix:path=/nonexistent/bus"_s));
    start_run(u"[always]\nout progress=end\ntouch-output\n"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 10000);
    QCOMPARE(m_control->status().status_text(), u"处理完成：成功 1 个"_s);
    // The run succeeded above without the lock, and the request did not end up on the private bus
    // either, because init's inhibitor was replaced before the start.
    QVERIFY(!events().contains(Taken));
}

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleep_inhibitor.moc"
