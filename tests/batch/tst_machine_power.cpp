#include "run/after_run.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include "private_logind.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets the struct be used as a column of test data.
Q_DECLARE_METATYPE(PowerAbilities)

// logind's power calls, against a stand-in on a private bus, and the countdown that
// ends in them.
class TestMachinePower : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before each test function and again before each data row.
    void init();
    void abilities_data();
    void abilities();
    void the_countdown_ends_in_a_call_data();
    void the_countdown_ends_in_a_call();
    void nothing_is_called_without_an_ended_countdown();
    void a_refusal_is_one_line();
    void no_service_allows_nothing();

private:
    void answer(const QByteArray &answers);
    QStringList calls() const { return m_logind.calls(); }
    // An after-run on the private bus, its abilities known.
    std::unique_ptr<AfterRun> after_run();
    // Describes a finished batch, or a cancelled one when `cancelled` is true; the message and
    // folder are the same in both.
    RunOutcome outcome(bool cancelled = false) const { return {cancelled, u"处理完成：成功 1 个"_s, m_dir.path()}; }

    QTemporaryDir m_dir;
    PrivateLogind m_logind;
};

void TestMachinePower::initTestCase()
{
    QVERIFY2(m_logind.start(m_dir.filePath(u"logind.log"_s)), "no private bus with logind on it");
}

void TestMachinePower::init()
{
    // Without this, calls logged by an earlier test or row would be counted in the next one.
    QFile::remove(m_dir.filePath(u"logind.log"_s));
    answer({});
}

void TestMachinePower::answer(const QByteArray &answers)
{
    QFile file(m_dir.filePath(u"logind.log.answers"_s));
    // WriteOnly empties the file first, so no earlier answer survives. It is closed when `file`
    // goes out of scope, before anyone asks.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(answers);
}

std::unique_ptr<AfterRun> TestMachinePower::after_run()
{
    auto afterRun = std::make_unique<AfterRun>();
    // The spy has to exist before the service is set, or a quick answer could come before anything
    // listens.
    QSignalSpy known(afterRun.get(), &AfterRun::abilities_changed);
    afterRun->set_machine_power(make_machine_power(m_logind.address()));
    // A timeout only warns, and the object is returned all the same; the checks in the calling
    // test then fail on the abilities.
    if (!known.wait(10000))
        qWarning("logind did not answer");
    return afterRun;
}

void TestMachinePower::abilities_data()
{
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<PowerAbilities>("expected");
    QTest::newRow("both") << QByteArray() << PowerAbilities{true, true, {}, {}};
    // A challenge means that logind would ask for a password first. That counts as allowed, and no
    // reason is given.
    QTest::newRow("polkit will ask") << QByteArray("CanPowerOff challenge\nCanSuspend challenge\n")
                                     << PowerAbilities{true, true, {}, {}};
    // The two kinds of refusal read differently: "no" is a matter of permission, "na" of what the
    // computer can do. The other action stays allowed in both rows.
    QTest::newRow("not this user's to shut down")
        << QByteArray("CanPowerOff no\n") << PowerAbilities{true, false, {}, u"系统不允许本程序关机"_s};
    QTest::newRow("no sleep here") << QByteArray("CanSuspend na\n")
                                   << PowerAbilities{false, true, u"这台电脑不支持睡眠"_s, {}};
}

void TestMachinePower::abilities()
{
    QFETCH(QByteArray, answers);
    QFETCH(PowerAbilities, expected);
    answer(answers);
    const std::unique_ptr<AfterRun> afterRun = after_run();
    const PowerAbilities &got = afterRun->abilities();
    // Compared field by field, so that a failure names the ability or the reason that differs.
    QCOMPARE(got.sleep, expected.sleep);
    QCOMPARE(got.powerOff, expected.powerOff);
    QCOMPARE(got.sleepWhyNot, expected.sleepWhyNot);
    QCOMPARE(got.powerOffWhyNot, expected.powerOffWhyNot);
}

void TestMachinePower::the_countdown_ends_in_a_call_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QString>("call");
    QTest::newRow("shut down") << PowerAction::PowerOff << u"poweroff true"_s;
    QTest::newRow("sleep") << PowerAction::Sleep << u"suspend true"_s;
}

void TestMachinePower::the_countdown_ends_in_a_call()
{
    QFETCH(PowerAction, action);
    QFETCH(QString, call);
    const std::unique_ptr<AfterRun> afterRun = after_run();
    afterRun->set_choice(action);
    QVERIFY(afterRun->run_ended(outcome(), u"/results.txt"_s));
    QSignalSpy ended(afterRun.get(), &AfterRun::countdown_ended);
    // Stops one tick short of the end, to show that nothing is called early; the single tick after
    // the check makes the difference.
    for (int second = 0; second < AfterRun::CountdownSeconds - 1; ++second)
        afterRun->tick();
    QVERIFY(calls().isEmpty());
    afterRun->tick();
    QVERIFY(ended.wait(10000));
    // Exactly one call, and the one that belongs to the choice.
    QCOMPARE(calls(), QStringList{call});
}

void TestMachinePower::nothing_is_called_without_an_ended_countdown()
{
    const std::unique_ptr<AfterRun> afterRun = after_run();
    // Nothing chosen.
    QVERIFY(!afterRun->run_ended(outcome(), u"/results.txt"_s));
    // A run the user cancelled.
    afterRun->set_choice(PowerAction::PowerOff);
    // The choice is made by now, so only the cancelled outcome can be what keeps the countdown
    // from starting.
    QVERIFY(!afterRun->run_ended(outcome(true), u"/results.txt"_s));
    // A countdown called off.
    QVERIFY(afterRun->run_ended(outcome(), u"/results.txt"_s));
    afterRun->call_off();
    // A whole countdown's worth of ticks, and then a direct request, must both do nothing once it
    // has been called off.
    for (int second = 0; second < AfterRun::CountdownSeconds; ++second)
        afterRun->tick();
    afterRun->act_now();
    // Whatever was asked would have reached logind before this does.
    QDBusConnection bus = QDBusConnection::connectToBus(m_logind.address(), u"probe"_s);
    QVERIFY(bus.call(QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                                    u"org.freedesktop.login1.Manager"_s, u"CanPowerOff"_s))
                .type()
            == QDBusMessage::ReplyMessage);
    QVERIFY(calls().isEmpty());
}

void TestMachinePower::a_refusal_is_one_line()
{
    answer("refuse\n");
    const std::unique_ptr<AfterRun> afterRun = after_run();
    afterRun->set_choice(PowerAction::PowerOff);
    QVERIFY(afterRun->run_ended(outcome(), u"/results.txt"_s));
    QSignalSpy refused(afterRun.get(), &AfterRun::action_refused);
    // Skips the remaining seconds; no tick is needed.
    afterRun->act_now();
    QVERIFY(refused.wait(10000));
    QCOMPARE(refused.first().first().toString(), u"无法关机：Access denied"_s);
    // A refusal also ends the countdown, so later ticks cannot try again.
    QVERIFY(!afterRun->counting());
    QVERIFY(calls().isEmpty());
}

void TestMachinePower::no_service_allows_nothing()
{
    AfterRun afterRun;
    QSignalSpy known(&afterRun, &AfterRun::abilities_changed);
    afterRun.set_machine_power(make_machine_power(u"unix:path=/nonexistent/bus"_s));
    // The failure may be reported while the service is being set or only later from the event
    // loop; both are accepted.
    QVERIFY(known.count() == 1 || known.wait(10000));
    QVERIFY(!afterRun.abilities().powerOff && !afterRun.abilities().sleep);
    QCOMPARE(afterRun.abilities().powerOffWhyNot, u"无法连接系统的电源管理服务"_s);
    afterRun.set_choice(PowerAction::Sleep);
    // An action that is not allowed cannot be chosen: the choice stays empty.
    QVERIFY(!afterRun.choice());
}

QTEST_GUILESS_MAIN(TestMachinePower)
#include "tst_machine_power.moc"
