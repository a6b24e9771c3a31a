// Plays ffmpeg or ffprobe for the tests. It is named after the tool it plays and reads
// its script from $QUORVANE_FAKE_DIR/<tool>.script; every call is logged as one JSON
// object in a file of its own, $QUORVANE_FAKE_DIR/<tool>.calls/<n>, numbered in the
// order the calls began. Each line written to standard output is counted by an empty
// file, $QUORVANE_FAKE_DIR/<tool>.written/<pid>/<n>, made once the line is out.
//
// A script is a list of sections. "[when ARG]" starts one that applies when some
// argument equals ARG, "[always]" one that always applies; the first that applies runs.
// Commands, one a line:
//   out TEXT / err TEXT        write TEXT and a line feed (escapes: \n \r \t \\ \xHH)
//   outraw TEXT / errraw TEXT  write TEXT as it stands after escapes
//   errfill N                  write N bytes to standard error
//   sleep MS                   pause
//   hang                       sleep until killed
//   touch-output               create the file named by the last argument, unless that
//                              is "-" (standard output, as a check's decoding writes)
//   write-output TEXT          write TEXT (after escapes) into that file and keep it open
//   close-streams              close standard output and standard error
//   ignore-term                ignore termination requests from now on
//   slow-term MS               on a termination request, end MS later (while hanging)
// As ffmpeg does, it takes a "q" on standard input as a request to end: a hang then ends
// (after the slow-term delay) with 0, unless requests are ignored. SIGTERM ends it at
// once, unless ignored or slowed.
//   exit CODE                  end with CODE (the end of the script ends with 0)

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t termRequested = 0;
std::atomic<bool> quitRequested = false;
std::atomic<bool> ignoreQuit = false;

// Reads standard input to its end, beside the script, as ffmpeg polls it for keys.
// Below stdio, whose lock the exit would wait for.
void watch_for_quit()
{
    std::thread([] {
        char c = 0;
#ifdef Q_OS_WIN
        while (_read(0, &c, 1) == 1) {
#else
        while (::read(0, &c, 1) == 1) {
#endif
            if (c == 'q' && !ignoreQuit)
                quitRequested = true;
        }
    }).detach();
}

void note_term(int)
{
    termRequested = 1;
}

QByteArray unescape(const QByteArray &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
            break;
        default: out += next;
        }
    }
    return out;
}

void write(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QList<QByteArray> section_for(const QList<QByteArray> &lines, const QStringList &args)
{
    bool active = false;
    bool found = false;
    QList<QByteArray> chosen;
    for (const QByteArray &line : lines) {
        if (line.startsWith('[') && line.endsWith(']')) {
            if (found)
                break;
            const QByteArray head = line.mid(1, line.size() - 2);
            active = head == "always" || (head.startsWith("when ") && args.contains(QDir::fromNativeSeparators(QString::fromUtf8(head.mid(5)))));
            found = active;
            continue;
        }
        if (active)
            chosen << line;
    }
    return chosen;
}

// How the process was started, as it sees itself: on Windows the show-window request,
// whether it has a console of its own, and whether it was in a job from its start.
QJsonObject startup_facts()
{
    QJsonObject facts;
#ifdef Q_OS_WIN
    STARTUPINFOW info;
    GetStartupInfoW(&info);
    BOOL inJob = FALSE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &inJob);
    facts.insert(QStringLiteral("useShowWindow"), bool(info.dwFlags & STARTF_USESHOWWINDOW));
    facts.insert(QStringLiteral("showWindow"), int(info.wShowWindow));
    facts.insert(QStringLiteral("useStdHandles"), bool(info.dwFlags & STARTF_USESTDHANDLES));
    facts.insert(QStringLiteral("console"), GetConsoleWindow() != nullptr);
    facts.insert(QStringLiteral("inJob"), bool(inJob));
#endif
    return facts;
}

// Each call claims the next free number by creating its file exclusively, which is one
// step on every system: no lock is shared between calls, so a call killed at any moment
// holds up none of those after it. A file left empty or cut short by a kill is skipped
// by the reader.
void log_call(const QString &folder, const QStringList &args)
{
    QDir().mkpath(folder);
    const QJsonObject call{{QStringLiteral("pid"), QCoreApplication::applicationPid()},
                           {QStringLiteral("args"), QJsonArray::fromStringList(args)},
                           {QStringLiteral("startup"), startup_facts()},
                           {QStringLiteral("note"), qEnvironmentVariable("QUORVANE_FAKE_NOTE")}};
    const QByteArray record = QJsonDocument(call).toJson(QJsonDocument::Compact);
    for (qsizetype n = QDir(folder).count(); n < 1000000; ++n) {
        QFile file(folder + QLatin1Char('/') + QString::number(n));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.write(record);
            return;
        }
        if (!file.exists())
            return; // the folder cannot be written: the call goes unlogged, as the test will see
    }
}

// Marks one more line as written to standard output: made after the write, so a reader
// that sees n marks knows the first n lines are in the pipe.
void count_written(const QString &folder)
{
    static int written = 0;
    QDir().mkpath(folder);
    QFile mark(folder + QLatin1Char('/') + QString::number(++written));
    if (!mark.open(QIODevice::WriteOnly))
        write(stderr, "fake tool: cannot count a written line\n");
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt reads the command line as the system gives it, so that names in any script
    // arrive whole on Windows too.
    const QCoreApplication app(argc, argv);
#ifdef Q_OS_WIN
    // ffmpeg's pipe output is binary on Windows too (frames, progress with bare line
    // feeds); only its log on standard error goes through the text mode.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QStringList args = QCoreApplication::arguments();
    const QString tool = QFileInfo(args.takeFirst()).completeBaseName();
    const QByteArray dir = qgetenv("QUORVANE_FAKE_DIR");
    if (dir.isEmpty()) {
        write(stderr, "fake tool: QUORVANE_FAKE_DIR is not set\n");
        return 2;
    }
    const QString base = QString::fromLocal8Bit(dir) + QLatin1Char('/') + tool;
    const QString output = args.isEmpty() || args.last() == QLatin1String("-") ? QString() : args.last();

    log_call(base + QStringLiteral(".calls"), args);
    watch_for_quit();

    QFile scriptFile(base + QStringLiteral(".script"));
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        write(stderr, "fake tool: no script\n");
        return 2;
    }
    const QList<QByteArray> lines = scriptFile.readAll().split('\n');
    // Let go at once: on Windows an open file cannot be replaced while the call hangs.
    scriptFile.close();

    const QString writtenFolder = base + QStringLiteral(".written/") + QString::number(QCoreApplication::applicationPid());
    unsigned long termDelayMs = 0;
    // Paths are matched whichever separators the test or the program wrote.
    QStringList matched;
    for (const QString &arg : std::as_const(args))
        matched << QDir::fromNativeSeparators(arg);
    for (const QByteArray &raw : section_for(lines, matched)) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const int space = line.indexOf(' ');
        const QByteArray command = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (command == "out") {
            write(stdout, unescape(value) + '\n');
            count_written(writtenFolder);
        } else if (command == "err")
            write(stderr, unescape(value) + '\n');
        else if (command == "outraw") {
            write(stdout, unescape(value));
            count_written(writtenFolder);
        } else if (command == "errraw")
            write(stderr, unescape(value));
        else if (command == "errfill")
            for (int left = value.toInt(); left > 0; left -= 4096)
                write(stderr, QByteArray(qMin(left, 4096), 'e'));
        else if (command == "sleep")
            QThread::msleep(value.toULong());
        else if (command == "hang")
            for (;;) {
                QThread::msleep(20);
                if (termRequested) {
                    QThread::msleep(termDelayMs);
                    return 143;
                }
                if (quitRequested) {
                    QThread::msleep(termDelayMs);
                    return 0;
                }
            }
        else if (command == "write-output") {
            // Held open to the end, as ffmpeg holds its output.
            auto *file = new QFile(output);
            if (!output.isEmpty() && file->open(QIODevice::WriteOnly)) {
                file->write(unescape(value));
                file->flush();
            }
        } else if (command == "touch-output") {
            QFile file(output);
            if (!output.isEmpty() && file.open(QIODevice::WriteOnly))
                file.write("fake output");
        } else if (command == "close-streams") {
            std::fclose(stdout);
            std::fclose(stderr);
        } else if (command == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
            ignoreQuit = true;
        } else if (command == "slow-term") {
            termDelayMs = value.toULong();
            std::signal(SIGTERM, note_term);
        } else if (command == "exit")
            return value.toInt();
    }
    return 0;
}
