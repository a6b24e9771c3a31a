#include "run/results_file.h"

#include "batch_texts.h"
#include "list/file_list_model.h"
#include "plan/output_planner.h"
#include "platform_log.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Names tried before giving up: far more than any output folder holds.
constexpr int MostNumbers = 1000;

} // namespace

QList<ResultLine> result_lines(const FileListModel &files, const QList<ItemId> &ids)
{
    QList<ResultLine> lines;
    for (const ItemId id : ids) {
        const int row = files.row_of(id);
        if (row < 0)
            continue;
        ResultLine line{QDir::toNativeSeparators(files.item(row).path), files.status(row), {}};
        if (const FailureDetails *failure = files.failure(row)) {
            line.reason = failure->tellingLine;
            if (line.reason.isEmpty() && !failure->errorLines.isEmpty())
                line.reason = failure->errorLines.last();
        }
        lines << line;
    }
    return lines;
}

QString results_text(const QString &summary, const QList<ResultLine> &lines)
{
    QString text = summary + u"\n\n"_s;
    for (const ResultLine &line : lines) {
        text += line.source + u'：' + line.status + u'\n';
        if (!line.reason.isEmpty())
            text += AfterRunText::ResultsReason.arg(line.reason) + u'\n';
    }
    return text;
}

Result<QString> write_results_file(const QString &root, const QString &text, PathFlavor flavor)
{
    QString error;
    for (int n = 0; n < MostNumbers; ++n) {
        const QString path = append_name(
            root, numbered_output_name(AfterRunText::ResultsBaseName, n, AfterRunText::ResultsExtension, flavor),
            flavor);
        QFile file(path);
        // Made new, or not at all: what is there already stays as it is.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
            error = file.errorString();
            if (file.exists())
                continue;
            break;
        }
        if (file.write("\xEF\xBB\xBF" + text.toUtf8()) < 0 || !file.flush()) {
            error = file.errorString();
            qCWarning(lcPlatform) << "could not write" << path << ":" << error;
            return Failure{error};
        }
        return path;
    }
    qCWarning(lcPlatform) << "could not make the results file in" << root << ":" << error;
    return Failure{error};
}
