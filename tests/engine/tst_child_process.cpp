#include "child_process.h"
#include "fake_tools.h"

#include <QProcess>
#include <QTest>

#include <csignal>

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
    QTRY_COMPARE(process_state(proc.processId()), 'T');
    QVERIFY(control.resume());
    QTRY_VERIFY(process_state(proc.processId()) != 'T');
    QVERIFY(control.suspend());
    QTRY_COMPARE(process_state(proc.processId()), 'T');
    QVERIFY(control.terminate());
    QVERIFY(proc.waitForFinished(5000));
    QCOMPARE(proc.exitStatus(), QProcess::CrashExit);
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

    ::kill(pid_t(spawner.processId()), SIGKILL);
    QVERIFY(spawner.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child), 5000);
}

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_child_process.moc"
