#include "fake_tools.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

FakeTools::FakeTools()
{
    qputenv("QUORVANE_FAKE_DIR", QFile::encodeName(m_dir.path()));
}

FakeTools::~FakeTools()
{
    if (qgetenv("QUORVANE_FAKE_DIR") == QFile::encodeName(m_dir.path()))
        qunsetenv("QUORVANE_FAKE_DIR");
}

void FakeTools::script(const QString &tool, const QString &text)
{
    // Whole or not at all: a fake started meanwhile (the window's own encoder listing,
    // say) reads the old script or the new one, never a truncated file. On Windows the
    // rename waits while a fake has the old one open.
    const QString path = m_dir.filePath(tool + QStringLiteral(".script"));
    for (int attempt = 0; attempt < 200; ++attempt) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
            return;
        QThread::msleep(10);
    }
    qWarning("could not write the script of %s", qPrintable(tool));
}

void FakeTools::clear(const QString &tool)
{
    QFile::remove(m_dir.filePath(tool + QStringLiteral(".script")));
}

QList<FakeCall> FakeTools::calls(const QString &tool) const
{
    // One file a call, numbered in the order the calls began.
    const QDir folder(m_dir.filePath(tool + QStringLiteral(".calls")));
    QList<int> numbers;
    for (const QString &name : folder.entryList(QDir::Files))
        numbers << name.toInt();
    std::sort(numbers.begin(), numbers.end());
    QList<FakeCall> result;
    for (const int n : std::as_const(numbers)) {
        QFile file(folder.filePath(QString::number(n)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll(), &error).object();
        // Still being written, or cut short by a kill.
        if (error.error != QJsonParseError::NoError)
            continue;
        FakeCall call;
        call.pid = object.value(QStringLiteral("pid")).toInteger();
        // With "/" as the separator, as the tests write their paths.
        for (const QJsonValue &arg : object.value(QStringLiteral("args")).toArray())
            call.args << QDir::fromNativeSeparators(arg.toString());
        call.startup = object.value(QStringLiteral("startup")).toObject();
        call.note = object.value(QStringLiteral("note")).toString();
        result << call;
    }
    return result;
}

void FakeTools::clear_log(const QString &tool)
{
    QDir(m_dir.filePath(tool + QStringLiteral(".calls"))).removeRecursively();
}

QString make_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QString fake_tool_program()
{
    return QStringLiteral(QUORVANE_FAKE_TOOL);
}

qint64 FakeTools::pid_for(const QString &tool, const QString &argument, Call kind) const
{
    for (const FakeCall &call : calls(tool)) {
        if (call.args.contains(argument) && call.args.contains(u"image2pipe"_s) == (kind == Call::Frame))
            return call.pid;
    }
    return 0;
}

int FakeTools::lines_written(const QString &tool, qint64 pid) const
{
    return int(QDir(m_dir.filePath(tool + u".written/"_s + QString::number(pid))).entryList(QDir::Files).size());
}

const QString OpenH264Listing = QStringLiteral("[when -filters]\n[when -encoders]\nout  V..... libopenh264 OpenH264\n");
