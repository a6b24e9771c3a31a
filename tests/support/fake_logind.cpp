// Plays logind's sleep inhibitor on a private bus for the tests:
//   fake_logind BUS_ADDRESS LOG_FILE
// Each Inhibit call is logged as "inhibit WHAT|WHO|WHY|MODE", and "released" once the
// caller has closed every copy of the descriptor it was given. Prints "ready" once the
// service is on the bus.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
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
