#include "power_countdown_dialog.h"

#include "run/after_run.h"
#include "ui_texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PowerCountdownDialog::PowerCountdownDialog(AfterRun &afterRun, QWidget *parent)
    : QDialog(parent)
    , m_afterRun(afterRun)
{
    const bool powerOff = afterRun.action() == PowerAction::PowerOff;
    setWindowTitle(UiText::FinishedTitle);
    m_text = new QLabel(afterRun.countdown_text(), this);
    m_text->setObjectName(u"countdownText"_s);
    m_text->setWordWrap(true);
    // Room for the summary and the countdown on one line; a long refusal wraps.
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(u"处"_s) * 30);
    auto *buttons = new QDialogButtonBox(this);
    m_now = buttons->addButton(powerOff ? UiText::PowerOffNow : UiText::SleepNow, QDialogButtonBox::AcceptRole);
    m_now->setObjectName(u"actNowButton"_s);
    m_callOff = buttons->addButton(UiText::Cancel, QDialogButtonBox::RejectRole);
    m_callOff->setObjectName(u"callOffButton"_s);
    // Someone who comes back to the screen should not shut the machine down by Enter.
    m_callOff->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);

    m_clock = new QTimer(this);
    m_clock->setObjectName(u"countdownClock"_s);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, &m_afterRun, &AfterRun::tick);
    connect(m_now, &QPushButton::clicked, &m_afterRun, &AfterRun::act_now);
    connect(buttons, &QDialogButtonBox::rejected, this, &PowerCountdownDialog::reject);
    connect(&m_afterRun, &AfterRun::countdown_changed, this,
            [this] { m_text->setText(m_afterRun.countdown_text()); });
    connect(&m_afterRun, &AfterRun::countdown_ended, this, [this] {
        m_clock->stop();
        accept();
    });
    connect(&m_afterRun, &AfterRun::action_refused, this, &PowerCountdownDialog::on_refused);
    m_clock->start();
}

void PowerCountdownDialog::reject()
{
    // Closed by its button, by Esc or by its title bar: the countdown is called off.
    m_afterRun.call_off();
    QDialog::reject();
}

void PowerCountdownDialog::on_refused(const QString &refusal)
{
    m_clock->stop();
    m_text->setText(m_text->text() + u'\n' + refusal);
    m_now->hide();
    m_callOff->setText(UiText::Close);
}
