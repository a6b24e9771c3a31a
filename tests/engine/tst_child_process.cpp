#include "platform/child_process.h"
#include "fake_tools.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void suspend_resume_and_terminate_a_stopped_child_data();
    void suspend_resume_and_terminate_a_stopped_child();
    void control_after_reaping_touches_nothing_data();
    void control_after_reaping_touches_nothing();
    void child_dies_with_its_parent();
    void child_starts_hidden_and_tied_to_this_program();
};

void TestChildProcess::suspend_resume_and_terminate_a_stopped_child_data()
{
    QTest::addColumn<ChildControl::Reference>("reference");
    QTest::newRow("process reference") << ChildControl::Reference::Handle;
    // Where the system has no pidfd, the id is signalled while the child runs.
    QTest::newRow("process id") << ChildControl::Reference::ProcessId;
}

void TestChildProcess::suspend_resume_and_terminate_a_stopped_child()
{
    QFETCH(ChildControl::Reference, reference);
    FakeTools fakes;
    fakes.script(u"fake_tool"_s, u"[always]\nhang\n"_s);
    QProcess proc;
    QVERIFY(start_hidden(proc, fake_tool_program(), {}));
    ChildControl control(proc.processId(), reference);
    QVERIFY(control.suspend());
    QTRY_COMPARE_WITH_TIMEOUT(process_state(proc.processId()), 'T', 20000);
    QVERIFY(control.resume());
    QTRY_VERIFY_WITH_TIMEOUT(process_state(proc.processId()) != 'T', 20000);
    QVERIFY(control.suspend());
    QTRY_COMPARE_WITH_TIMEOUT(process_state(proc.processId()), 'T', 20000);
    QVERIFY(control.terminate());
    QVERIFY(proc.waitForFinished(5000));
    QVERIFY(proc.exitStatus() == QProcess::CrashExit || proc.exitCode() != 0);
}

void TestChildProcess::control_after_reaping_touches_nothing_data()
{
    suspend_resume_and_terminate_a_stopped_child_data();
}

void TestChildProcess::control_after_reaping_touches_nothing()
{
    QFETCH(ChildControl::Reference, reference);
    QProcess proc;
    QVERIFY(start_hidden(proc, fake_tool_program(), {}));
    ChildControl control(proc.processId(), reference);
    QVERIFY(proc.waitForFinished(5000));
#ifdef Q_OS_WIN
    // The handle keeps the id from being reused; what the calls answer for an ended
    // process differs between Windows and wine.
    QSKIP("Nothing to assert here on Windows.");
#endif
    QVERIFY(!control.suspend());
    QVERIFY(!control.terminate());
}

void TestChildProcess::child_dies_with_its_parent()
{
    FakeTools fakes;
    fakes.script(u"fake_tool"_s, u"[always]\nhang\n"_s);
    QProcess spawner;
    spawner.start(QStringLiteral(QUORVANE_CHILD_SPAWNER), {fake_tool_program()});
    QVERIFY(spawner.waitForReadyRead(10000));
    const qint64 child = spawner.readLine().trimmed().toLongLong();
    QVERIFY(child > 0);
    QVERIFY(process_alive(child));

    spawner.kill();
    QVERIFY(spawner.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child), 5000);
}

void TestChildProcess::child_starts_hidden_and_tied_to_this_program()
{
    // As the child sees itself from its first instruction on.
    FakeTools fakes;
    fakes.script(u"fake_tool"_s, u"[always]\nexit 0\n"_s);
    QProcess proc;
    // An environment of its own reaches the child whole only if the system is told it
    // is Unicode, which Qt asks for among its own start flags.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUORVANE_FAKE_NOTE"_s, u"转码 ok"_s);
    proc.setProcessEnvironment(environment);
    QVERIFY(start_hidden(proc, fake_tool_program(), {}));
    QVERIFY(proc.waitForFinished(10000));
    const QList<FakeCall> calls = fakes.calls(u"fake_tool"_s);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().note, u"转码 ok"_s);
    const QJsonObject startup = calls.first().startup;
    if (startup.isEmpty())
        QSKIP("Only Windows has show-window requests, consoles and jobs to look at.");
    QVERIFY(startup.value(u"useShowWindow"_s).toBool());
    QCOMPARE(startup.value(u"showWindow"_s).toInt(), 0); // SW_HIDE
    // Qt's own flag for the pipes survives ours.
    QVERIFY(startup.value(u"useStdHandles"_s).toBool());
    QVERIFY(!startup.value(u"console"_s).toBool());
    QVERIFY(startup.value(u"inJob"_s).toBool());
}

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_child_process.moc"
