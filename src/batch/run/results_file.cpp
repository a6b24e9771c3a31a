#include "run/results_file.h"

#include "batch_texts.h"
#include "list/file_list_model.h"
#include "plan/output_planner.h"
#include "platform_log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Names tried before giving up: far more than any output folder holds.
constexpr int MostNumbers = 1000;

// Control characters and the marks that reorder text, as their codes: a name holding
// them cannot break an entry or turn its line around.
QString one_line(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool reorders = u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e)
                              || (u >= 0x2066 && u <= 0x2069);
        if (c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029 || reorders)
            shown += u"<U+%1>"_s.arg(QString::number(u, 16).toUpper().rightJustified(4, u'0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

QList<ResultLine> result_lines(const FileListModel &files, const QList<ItemId> &ids)
{
    QList<ResultLine> lines;
    for (const ItemId id : ids) {
        const int row = files.row_of(id);
        if (row < 0)
            continue;
        ResultLine line{QDir::toNativeSeparators(files.item(row).path), files.status(row), {}, {}};
        if (const ItemState *failed = files.failed_state(row)) {
            line.sentence = failure_sentence(failed->failure);
            line.reason = failed->details.tellingLine;
            if (line.reason.isEmpty() && !failed->details.errorLines.isEmpty())
                line.reason = failed->details.errorLines.last();
        }
        lines << line;
    }
    return lines;
}

QString results_text(const QString &summary, const QList<ResultLine> &lines)
{
    QString text = summary + u"\n\n"_s;
    for (const ResultLine &line : lines) {
        text += one_line(line.source) + u'：' + one_line(line.status) + u'\n';
        if (!line.sentence.isEmpty() && !line.reason.isEmpty())
            text += AfterRunText::ResultsReasonWithLine.arg(one_line(line.sentence), one_line(line.reason)) + u'\n';
        else if (!line.sentence.isEmpty() || !line.reason.isEmpty())
            text += AfterRunText::ResultsReason.arg(one_line(line.sentence + line.reason)) + u'\n';
    }
    return text;
}

namespace {

// Makes the file in one folder; what it could not write whole, it removes.
Result<QString> write_in(const QString &folder, const QByteArray &bytes, PathFlavor flavor)
{
    QString error;
    for (int n = 0; n < MostNumbers; ++n) {
        const QString path = append_name(
            folder, numbered_output_name(AfterRunText::ResultsBaseName, n, AfterRunText::ResultsExtension, flavor),
            flavor);
        QFile file(path);
        // Made new, or not at all: what is there already stays as it is.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            error = file.errorString();
            if (file.exists())
                continue;
            break;
        }
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            error = file.errorString();
            qCWarning(lcPlatform) << "could not write" << path << ":" << error;
            file.close();
            // Ours, made a moment ago, and cut short: a record that misleads.
            if (!file.remove())
                qCWarning(lcPlatform) << "could not remove" << path << ":" << file.errorString();
            return Failure{error};
        }
        return path;
    }
    qCWarning(lcPlatform) << "could not make the results file in" << folder << ":" << error;
    return Failure{error};
}

} // namespace

Result<QString> write_results_file(const QStringList &folders, const QString &text, PathFlavor flavor)
{
    // Line ends as the system writes them, so that older Notepads read them.
    QString lines = text;
    if (flavor == PathFlavor::Windows)
        lines.replace(u"\n"_s, u"\r\n"_s);
    const QByteArray bytes = "\xEF\xBB\xBF" + lines.toUtf8();
    Result<QString> written = Failure{QString()};
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        written = write_in(folder, bytes, flavor);
        if (written)
            return written;
    }
    return written;
}

QStringList results_fallback_folders()
{
    return {QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QDir::homePath()};
}
