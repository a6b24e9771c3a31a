#pragma once

#include <QFile>
#include <QProcess>
#include <QStringList>

// A bus of the test's own with the logind stand-in on it (QUORVANE_FAKE_LOGIND names the
// program); both end with the object.
class PrivateLogind
{
public:
    ~PrivateLogind()
    {
        for (QProcess *process : {&m_logind, &m_bus}) {
            process->kill();
            process->waitForFinished();
        }
    }

    // Starts the bus and the stand-in, which logs what it is asked into `logPath`; false
    // when either did not come up.
    bool start(const QString &logPath)
    {
        m_log = logPath;
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"),
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForReadyRead(10000))
            return false;
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        m_logind.start(QStringLiteral(QUORVANE_FAKE_LOGIND), {m_address, logPath});
        return m_logind.waitForReadyRead(10000) && m_logind.readLine().trimmed() == "ready";
    }

    const QString &address() const { return m_address; }

    // What the stand-in was asked, a line each, since the log was last removed.
    QStringList calls() const
    {
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QProcess m_bus;
    QProcess m_logind;
    QString m_address;
    QString m_log;
};
