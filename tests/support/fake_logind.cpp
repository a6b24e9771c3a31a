// Plays logind's sleep inhibitor and power calls on a private bus for the tests:
//   fake_logind BUS_ADDRESS LOG_FILE
// Each Inhibit call is logged as "inhibit WHAT|WHO|WHY|MODE", and "released" once the
// caller has closed every copy of the descriptor it was given. PowerOff and Suspend are
// logged as "poweroff INTERACTIVE" and "suspend INTERACTIVE". The file LOG_FILE.answers,
// read at each call, may hold lines "CanPowerOff ANSWER" and "CanSuspend ANSWER" (else
// "yes"), and "refuse" to refuse every power call. Prints "ready" once the service is on
// the bus.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

QString logPath;

void log_line(const QString &line)
{
    QFile file(logPath);
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

// The test's answer for `key`: the rest of its line in the answers file.
QString answer(const QString &key, const QString &otherwise)
{
    QFile file(logPath + QStringLiteral(".answers"));
    if (!file.open(QIODevice::ReadOnly))
        return otherwise;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text == key)
            return text;
        if (text.startsWith(key + u' '))
            return text.mid(key.size() + 1);
    }
    return otherwise;
}

} // namespace

class FakeManager : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit FakeManager(QObject *parent)
        : QDBusAbstractAdaptor(parent)
    {
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        log_line(QStringLiteral("inhibit %1|%2|%3|%4").arg(what, who, why, mode));
        auto *notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, parent());
        connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd = fds[0]] {
            char byte;
            if (::read(fd, &byte, 1) > 0)
                return;
            log_line(QStringLiteral("released"));
            notifier->setEnabled(false);
            ::close(fd);
        });
        const QDBusUnixFileDescriptor lock(fds[1]);
        ::close(fds[1]);
        return lock;
    }

    QString CanPowerOff() { return answer(QStringLiteral("CanPowerOff"), QStringLiteral("yes")); }
    QString CanSuspend() { return answer(QStringLiteral("CanSuspend"), QStringLiteral("yes")); }
    void PowerOff(bool interactive, const QDBusMessage &message) { power(QStringLiteral("poweroff"), interactive, message); }
    void Suspend(bool interactive, const QDBusMessage &message) { power(QStringLiteral("suspend"), interactive, message); }

private:
    void power(const QString &what, bool interactive, const QDBusMessage &message)
    {
        if (!answer(QStringLiteral("refuse"), {}).isEmpty()) {
            message.setDelayedReply(true);
            QDBusConnection(QStringLiteral("fake"))
                .send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                               QStringLiteral("Access denied")));
            return;
        }
        log_line(what + (interactive ? QStringLiteral(" true") : QStringLiteral(" false")));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    logPath = QString::fromLocal8Bit(argv[2]);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake"));
    QObject manager;
    new FakeManager(&manager);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_logind.moc"
