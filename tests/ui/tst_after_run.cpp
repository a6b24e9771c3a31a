/*
 * Checks what follows a finished batch, at two levels. Some tests run the whole window on scripted
 * ffmpeg and ffprobe, pick an entry in the choice box and let the scripted prompts play the
 * countdown. Others give an AfterRun of their own a made-up run outcome and tick it by hand, so no
 * batch is needed. In both, the recorder that replaces the power calls is handed over first and
 * its list of requests is what gets compared, so the machine running the tests is neither put to
 * sleep nor shut down.
 */
#include "fake_tools.h"
#include "list/batch_session.h"
#include "power_countdown_dialog.h"
#include "recording_power.h"
#include "run/run_control.h"
#include "window_fixture.h"
#include "window_parts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using Countdown = ScriptedPrompts::Countdown;

// What the machine does once a batch is done, with the system's power calls played by a
// recorder: the choice beside the start button, the countdown, the results file.
class TestAfterRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void the_countdown_ends_in_the_action_data();
    void the_countdown_ends_in_the_action();
    void nothing_without_a_choice_or_after_a_cancel();
    void the_action_waits_for_files_being_finished();
    void choices_the_machine_does_not_allow();
    void the_dialog_counts_down_and_shows_a_refusal();
    void where_the_record_went_data();
    void where_the_record_went();

private:
    // Looked up anew on each call, since every test gets a new window and a kept pointer would
    // dangle.
    QComboBox *choice_box() const { return part<QComboBox>(m_ui.window, "afterRunBox"); }
    // A recorder in place of the system's calls, its answer about the abilities in.
    QList<PowerAction> *use_power(RecordingPower *power);
    void add_clips(const QStringList &names);
    QStringList results_files() const;

    std::unique_ptr<FakeTools> m_fakes;
    WindowFixture m_ui;
};

// One set of fake tools serves all tests; their scripts are written anew where a test needs other
// behaviour.
void TestAfterRun::initTestCase()
{
    m_fakes = std::make_unique<FakeTools>();
}

void TestAfterRun::init()
{
    // Any file is answered as a two-second video, whatever it contains. The duration matters
    // further down: progress of 500000 microseconds out of 2.0 seconds is the 25% the tests wait
    // for.
    m_fakes->script(u"ffprobe"_s, uR"([always]
out {"streams":[{"codec_type":"video","width":640,"height":360}],"format":{"duration":"2.0"}}
)"_s);
    m_ui.open(WindowFixture::OwnOutputFolder | WindowFixture::OneAtATime);
}

void TestAfterRun::cleanup()
{
    m_ui.close();
}

QList<PowerAction> *TestAfterRun::use_power(RecordingPower *power)
{
    // The list is a member of the recorder, so this pointer is good only as long as the AfterRun
    // keeps the recorder it is given below.
    QList<PowerAction> *requests = power->requests;
    AfterRun &afterRun = m_ui.window->run_control()->after_run();
    QSignalSpy known(&afterRun, &AfterRun::abilities_changed);
    afterRun.set_machine_power(std::unique_ptr<MachinePower>(power));
    // The recorder answers through the event loop, so the signal comes during this wait and not
    // before it. Returning earlier would leave a test choosing an action before the abilities are
    // in.
    if (!known.wait(10000))
        qWarning("the abilities were not told");
    return requests;
}

void TestAfterRun::add_clips(const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names) {
        paths << m_ui.dir->filePath(name);
        QFile file(paths.last());
        file.open(QIODevice::WriteOnly);
        // The content is no video and need not be one, as the scripted ffprobe does not depend on
        // it. The file only has to exist.
        file.write("source");
    }
    m_ui.window->session()->add_paths(paths);
}

QStringList TestAfterRun::results_files() const
{
    // The wildcard also catches a second file with a longer name, so comparing with one exact name
    // proves that only one was written.
    return QDir(m_ui.dir->filePath(u"out"_s)).entryList({u"转码结果*"_s}, QDir::Files, QDir::Name);
}

void TestAfterRun::the_countdown_ends_in_the_action_data()
{
    // An index in the choice box: 0 for nothing, 1 for sleep, 2 for shutting down.
    QTest::addColumn<int>("choice");
    QTest::addColumn<Countdown>("countdown");
    QTest::addColumn<QList<PowerAction>>("requests");
    QTest::addColumn<QString>("text");
    const QString summary = u"处理完成：成功 1 个，失败 1 个"_s;
    // The text names the full 60 seconds even though the countdown runs out, because the prompts
    // record it before the first tick.
    QTest::newRow("shut down when the minute is up")
        << 2 << Countdown::WaitOut << QList<PowerAction>{PowerAction::PowerOff} << summary + u"。60 秒后将关机。"_s;
    QTest::newRow("sleep at once") << 1 << Countdown::ActNow << QList<PowerAction>{PowerAction::Sleep}
                                   << summary + u"。60 秒后将睡眠。"_s;
    // Called off leaves the list of requests empty, while the countdown box has still been shown
    // with the usual text.
    QTest::newRow("called off") << 2 << Countdown::CallOff << QList<PowerAction>{} << summary + u"。60 秒后将关机。"_s;
}

void TestAfterRun::the_countdown_ends_in_the_action()
{
    QFETCH(int, choice);
    QFETCH(Countdown, countdown);
    QFETCH(QList<PowerAction>, requests);
    QFETCH(QString, text);
    // The abilities must be known before the choice is set, or the choice could be turned down.
    QList<PowerAction> *asked = use_power(new RecordingPower);
    add_clips({u"good.mp4"_s, u"bad.mp4"_s});
    QVERIFY(m_ui.wait_until_ready());
    // The listing is part of the script so that the fake ffmpeg still answers as an engine once
    // its script is replaced. The path is filled into the second literal only, since arg binds
    // tighter than the plus, so a percent sign in the listing would stay untouched.
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing
                                     + u"[when %1]\nerr Invalid data found when processing input\nexit 1\n"
                                       "[always]\nout progress=end\ntouch-output\n"_s.arg(m_ui.dir->filePath(u"bad.mp4"_s)));
    // Set before the start, because the prompts answer the moment the run ends and would otherwise
    // use the default.
    m_ui.prompts->countdown = countdown;
    choice_box()->setCurrentIndex(choice);
    press_start(m_ui.window);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    // A run with a failure still goes as asked; the usual box follows the countdown.
    QTRY_COMPARE_WITH_TIMEOUT(*asked, requests, 10000);
    const QStringList &shown = m_ui.prompts->shown;
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], u"countdown|"_s + text);
    // Cutting at the first full stop leaves the bare summary of one success and one failure, as
    // the completion box does not repeat the sentence about the countdown.
    QVERIFY(shown[1].startsWith(u"处理完成|"_s + text.left(text.indexOf(u'。'))));
    // The red row survives the shutdown in the results file, beside the outputs.
    QCOMPARE(results_files(), QStringList{u"转码结果.txt"_s});
    QFile results(m_ui.dir->filePath(u"out/转码结果.txt"_s));
    QVERIFY(results.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString written = QString::fromUtf8(results.readAll());
    QVERIFY(written.contains(QDir::toNativeSeparators(m_ui.dir->filePath(u"good.mp4"_s)) + u"：完成\n"_s));
    // No line break is expected here, unlike after the good file, because the failure text follows
    // on the same line.
    QVERIFY(written.contains(QDir::toNativeSeparators(m_ui.dir->filePath(u"bad.mp4"_s)) + u"：转码失败: "_s));
    QVERIFY(written.contains(u"    原因：源文件已损坏，或其中的视频格式无法解码。（FFmpeg：Invalid data found when processing input）\n"_s));
    // The choice outlasts the run, whether the action was taken or called off.
    QCOMPARE(choice_box()->currentIndex(), choice);
}

void TestAfterRun::nothing_without_a_choice_or_after_a_cancel()
{
    QList<PowerAction> *asked = use_power(new RecordingPower);
    add_clips({u"a.mp4"_s});
    QVERIFY(m_ui.wait_until_ready());
    // Chosen, then taken back.
    choice_box()->setCurrentIndex(2);
    choice_box()->setCurrentIndex(0);
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[always]\nout progress=end\ntouch-output\n"_s);
    press_start(m_ui.window);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    // A single box means that no countdown came before the completion box.
    QCOMPARE(m_ui.prompts->shown.size(), 1);
    QVERIFY(m_ui.prompts->shown[0].startsWith(u"处理完成|"_s));

    // A user who cancels is there: nothing is shut down, nothing written.
    choice_box()->setCurrentIndex(2);
    // Reports a quarter of the two seconds and then hangs, so the run lasts until it is cancelled.
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[always]\nout out_time_us=500000\nhang\n"_s);
    press_start(m_ui.window);
    QTRY_VERIFY_WITH_TIMEOUT(shown_statuses(m_ui.window).first() == u"转码中 25%"_s, 20000);
    part<QPushButton>(m_ui.window, "cancelButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.window->run_control()->running(), 20000);
    QCOMPARE(m_ui.prompts->shown.last(), u"已取消|处理完成：成功 0 个，失败 1 个（已取消）"_s);
    // One box from each of the two runs, so the cancelled one brought up no countdown either.
    QCOMPARE(m_ui.prompts->shown.size(), 2);
    QVERIFY(asked->isEmpty());
    // Covers both runs: neither the one without a choice nor the cancelled one left a results
    // file.
    QVERIFY(results_files().isEmpty());
}

// Leaves a cancelled child still finishing its file, lets a second run end meanwhile, and notes
// the order of events inside the signals themselves.
void TestAfterRun::the_action_waits_for_files_being_finished()
{
    QList<PowerAction> *asked = use_power(new RecordingPower);
    RunControl *control = m_ui.window->run_control();
    add_clips({u"a.mp4"_s});
    QVERIFY(m_ui.wait_until_ready());
    // A cancelled child that takes its time to finish its file.
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[always]\nslow-term 10000\nout out_time_us=500000\nhang\n"_s);
    press_start(m_ui.window);
    // Seeing progress shows that the child is up, so the cancel meets a live process and not one
    // about to start.
    QTRY_COMPARE_WITH_TIMEOUT(shown_statuses(m_ui.window).first(), u"转码中 25%"_s, 20000);
    part<QPushButton>(m_ui.window, "cancelButton")->click();
    // The run counts as over although its child is still busy; without that the second run could
    // not start in time to overlap it.
    QTRY_VERIFY_WITH_TIMEOUT(!control->running(), 20000);

    // The next run ends on its own while that file is still being finished.
    bool finishingAtTheEnd = false;
    // Set at the very moment the last file is finished. Looking at the requests after the wait
    // below would show the action but not whether it came too early.
    bool askedBeforeTheFile = false;
    connect(control, &RunControl::run_finished, this, [&] { finishingAtTheEnd = !control->finishing().idle(); });
    connect(&control->finishing(), &FinishingChildren::all_finished, this,
            [&] { askedBeforeTheFile = !asked->isEmpty(); });
    m_fakes->script(u"ffmpeg"_s, OpenH264Listing + u"[always]\nout progress=end\ntouch-output\n"_s);
    m_ui.prompts->countdown = Countdown::ActNow;
    choice_box()->setCurrentIndex(2);
    press_start(m_ui.window);
    // Longer than the other waits, since it spans the second run and the slow end of the first
    // child.
    QTRY_COMPARE_WITH_TIMEOUT(*asked, QList<PowerAction>{PowerAction::PowerOff}, 40000);
    // Without this overlap the check below would prove nothing, as the file might have been
    // finished before the run ended.
    QVERIFY(finishingAtTheEnd);
    QVERIFY(!askedBeforeTheFile);
}

void TestAfterRun::choices_the_machine_does_not_allow()
{
    // Every start of the program begins with nothing chosen.
    QCOMPARE(choice_box()->currentText(), u"不关机"_s);
    QCOMPARE(choice_box()->count(), 3);
    // Sleep is allowed and shutting down is not, with the reason the entry should show.
    use_power(new RecordingPower({true, false, {}, u"系统不允许本程序关机"_s}));
    // A combo box keeps its entries in a standard item model unless given another, and only
    // through that model can a single entry's enabled state be read.
    auto *items = qobject_cast<QStandardItemModel *>(choice_box()->model());
    QVERIFY(items->item(1)->isEnabled());
    QVERIFY(!items->item(2)->isEnabled());
    QCOMPARE(items->item(2)->toolTip(), u"系统不允许本程序关机"_s);
    // Even when asked for some other way, the action not allowed is not taken.
    m_ui.window->run_control()->after_run().set_choice(PowerAction::PowerOff);
    QVERIFY(!m_ui.window->run_control()->after_run().choice());
}

void TestAfterRun::the_dialog_counts_down_and_shows_a_refusal()
{
    // Separate from the window's own, so a run's end can be reported directly without converting
    // anything.
    AfterRun afterRun;
    auto *power = new RecordingPower({true, true, {}, {}}, u"Access denied"_s);
    QList<PowerAction> *asked = power->requests;
    QSignalSpy known(&afterRun, &AfterRun::abilities_changed);
    afterRun.set_machine_power(std::unique_ptr<MachinePower>(power));
    QVERIFY(known.wait(10000));
    afterRun.set_choice(PowerAction::PowerOff);
    // The record lies in the folder the outcome names, so the text gets no extra line about where
    // it went.
    QVERIFY(afterRun.run_ended(RunOutcome{false, u"处理完成：成功 2 个"_s, m_ui.dir->path()}, m_ui.dir->filePath(u"转码结果.txt"_s)));

    PowerCountdownDialog dialog(afterRun);
    auto *text = dialog.findChild<QLabel *>(u"countdownText"_s);
    auto *now = dialog.findChild<QPushButton *>(u"actNowButton"_s);
    auto *callOff = dialog.findChild<QPushButton *>(u"callOffButton"_s);
    // The test turns the clock by hand.
    dialog.findChild<QTimer *>(u"countdownClock"_s)->stop();
    QCOMPARE(text->text(), u"处理完成：成功 2 个。60 秒后将关机。"_s);
    QCOMPARE(now->text(), u"立即关机"_s);
    QCOMPARE(callOff->text(), u"取消"_s);
    // The default button is the one Enter presses in a dialog, so a stray key calls the shutdown
    // off.
    QVERIFY(callOff->isDefault());
    // 59 of the 60 ticks leave one second; one more would take the action by itself and the button
    // would go untested.
    for (int second = 0; second < 59; ++second)
        afterRun.tick();
    QCOMPARE(text->text(), u"处理完成：成功 2 个。1 秒后将关机。"_s);
    QVERIFY(asked->isEmpty());
    now->click();
    // The refusal arrives through the event loop, hence the retry. It is added below the countdown
    // text, which stays at one second.
    QTRY_COMPARE_WITH_TIMEOUT(text->text(), u"处理完成：成功 2 个。1 秒后将关机。\n无法关机：Access denied"_s, 10000);
    QCOMPARE(*asked, QList<PowerAction>{PowerAction::PowerOff});
    QVERIFY(now->isHidden());
    QCOMPARE(callOff->text(), u"关闭"_s);
    QVERIFY(!afterRun.counting());
    callOff->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Still a single request: closing the dialog after a refusal does not ask again.
    QCOMPARE(*asked, QList<PowerAction>{PowerAction::PowerOff});
}

void TestAfterRun::where_the_record_went_data()
{
    QTest::addColumn<PowerAction>("action");
    // Whether the record could be written at all. When it could not, the next column has no
    // effect, since the path handed over is empty.
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("elsewhere");
    // Whether the countdown reaches its action unaided; where false, the test has to act for the
    // user.
    QTest::addColumn<bool>("runsOut");
    QTest::addColumn<QString>("text"); // %1: where the record went
    const QString summary = u"处理完成：成功 2 个"_s;
    QTest::newRow("beside the outputs") << PowerAction::PowerOff << true << false << true
                                        << summary + u"。60 秒后将关机。"_s;
    QTest::newRow("on the desktop") << PowerAction::PowerOff << true << true << true
                                    << summary + u"。60 秒后将关机。\n输出文件夹无法写入，转码结果已保存到：%1"_s;
    QTest::newRow("nowhere: no shut-down by itself")
        << PowerAction::PowerOff << false << false << false
        << summary + u"。转码结果无法保存到任何位置，为免丢失记录，不会自动关机。"_s;
    // The same missing record as in the row before, but sleep is not held back, so the text keeps
    // its 60 seconds and adds a line.
    QTest::newRow("nowhere: sleep goes ahead") << PowerAction::Sleep << false << false << true
                                               << summary + u"。60 秒后将睡眠。\n转码结果无法保存到任何位置。"_s;
}

void TestAfterRun::where_the_record_went()
{
    QFETCH(PowerAction, action);
    QFETCH(bool, saved);
    QFETCH(bool, elsewhere);
    QFETCH(bool, runsOut);
    QFETCH(QString, text);
    AfterRun afterRun;
    auto *power = new RecordingPower;
    QList<PowerAction> *asked = power->requests;
    QSignalSpy known(&afterRun, &AfterRun::abilities_changed);
    afterRun.set_machine_power(std::unique_ptr<MachinePower>(power));
    QVERIFY(known.wait(10000));
    afterRun.set_choice(action);
    const QString root = m_ui.dir->filePath(u"out"_s);
    const QString record = (elsewhere ? m_ui.dir->filePath(u"desktop"_s) : root) + u"/转码结果.txt"_s;
    // An empty path stands for a record that could be saved nowhere. A path outside the outcome's
    // folder is what brings up the line about the desktop.
    QVERIFY(afterRun.run_ended(RunOutcome{false, u"处理完成：成功 2 个"_s, root}, saved ? record : QString()));
    // Only one row has a place for the path; calling arg on a text without one would make Qt print
    // a warning.
    QCOMPARE(afterRun.countdown_text(), text.contains(u"%1"_s) ? text.arg(QDir::toNativeSeparators(record)) : text);
    // Five ticks past the end show that an expired countdown asks once only, and that a held one
    // stays held however long it is ticked.
    for (int second = 0; second < AfterRun::CountdownSeconds + 5; ++second)
        afterRun.tick();
    if (runsOut) {
        QTRY_COMPARE_WITH_TIMEOUT(*asked, QList<PowerAction>{action}, 10000);
        return;
    }
    // The countdown waits; the user may still shut down.
    QVERIFY(afterRun.held());
    QVERIFY(afterRun.counting());
    QVERIFY(asked->isEmpty());
    // The hold stops the clock's own action but not the user's, so one request follows here.
    afterRun.act_now();
    QTRY_COMPARE_WITH_TIMEOUT(*asked, QList<PowerAction>{action}, 10000);
}

QTEST_MAIN(TestAfterRun)
#include "tst_after_run.moc"
