#pragma once

#include <QDialog>

class AfterRun;
class QLabel;
class QPushButton;
class QTimer;

// The minute before the machine sleeps or shuts down: the run's summary and the seconds
// left, a button to go at once and one to call it off. It closes once the system has
// taken the action or the user called it off; a refusal stays on it, in one line, until
// the user closes it.
class PowerCountdownDialog : public QDialog
{
    Q_OBJECT

public:
    PowerCountdownDialog(AfterRun &afterRun, QWidget *parent = nullptr);

    void reject() override;

private:
    void on_refused(const QString &refusal);

    AfterRun &m_afterRun;
    QLabel *m_text = nullptr;
    QPushButton *m_now = nullptr;
    QPushButton *m_callOff = nullptr;
    QTimer *m_clock = nullptr;
};
