// The file list: adding files and folders, probing them one by one, clearing.
#include "main_window.h"

#include "format.h"
#include "path_rules.h"
#include "probe.h"
#include "status_item.h"
#include "ui_texts.h"
#include "video_files.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QSet>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Turns chosen or dropped paths into list rows and then reads each file's media data from a timer,
// one file per tick, so the event loop gets to run between two files. The entry in items and the
// table row of the same number describe one file, and the probe queue holds such numbers, so the
// three must change together. _add_paths filters and appends, then _probe_all fills the queue and
// _probe_next empties it. _clear_list empties all three, but not during a run.
constexpr int ProbeIntervalMs = 30;

// The names of a folder's regular files (links followed), in code-point order; empty
// when the folder cannot be listed.
QStringList file_names_in(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    // QString compares UTF-16 units, which puts U+1F600, stored as D83D DE00, before U+FF5E.
    // Comparing the UCS-4 form first puts U+FF5E ahead, as the code points demand.
    std::vector<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(entries.size());
    for (const QFileInfo &entry : entries)
        keyed.emplace_back(entry.fileName().toUcs4(), entry.fileName());
    std::sort(keyed.begin(), keyed.end());
    QStringList names;
    names.reserve(qsizetype(keyed.size()));
    for (const auto &entry : keyed)
        names << entry.second;
    return names;
}

} // namespace

void MainWindow::_pick_files()
{
    const QStringList files = m_prompts->open_files(this, UiText::PickFilesCaption, UiText::PickFilesFilter);
    if (!files.isEmpty())
        _add_paths(files);
}

void MainWindow::_pick_folder()
{
    const QString folder = m_prompts->existing_directory(this, UiText::PickFolderCaption);
    if (!folder.isEmpty())
        _add_paths({folder}, true);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (!paths.isEmpty())
        _add_paths(paths);
}

void MainWindow::_add_paths(const QStringList &paths, bool is_folder)
{
    const PathFlavor flavor = native_path_flavor();
    int added = 0;
    QSet<QString> existing;
    existing.reserve(items.size());
    for (const BatchItem &item : std::as_const(items))
        existing.insert(item.path);
    // Adding the path to the set at once also catches a file given twice in this one call, for
    // instance by itself and through its folder.
    auto add = [&](const QString &path) {
        _append_item(path);
        existing.insert(path);
        ++added;
    };

    for (const QString &given : paths) {
        const QString path = normalize_lexically(given, flavor);
        // A folder gives its own files only; subfolders are not entered. Names that are not video
        // files and paths already listed are passed over without a message.
        if (is_folder || QFileInfo(path).isDir()) {
            for (const QString &name : file_names_in(path)) {
                const QString joined = append_name(path, name, flavor);
                if (is_video_file_name(name) && !existing.contains(joined))
                    add(joined);
            }
        } else if (is_video_file_name(file_name_part(path, flavor)) && !existing.contains(path)) {
            add(path);
        }
    }

    if (added > 0) {
        hint_lbl->setText(UiText::AddedHint.arg(added));
        _probe_all();
    }
}

void MainWindow::_append_item(const QString &path)
{
    BatchItem item;
    item.path = path;
    item.name = file_name_part(path, native_path_flavor());
    items.append(item);

    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, ColName, new QTableWidgetItem(item.name));
    table->setItem(row, ColDuration, make_status_item(UiText::Reading));
    table->setItem(row, ColResolution, make_status_item(UiText::Dash));
    table->setItem(row, ColSize, make_status_item(UiText::Dash));
    table->setItem(row, ColStatus, make_status_item(UiText::Waiting));
}

void MainWindow::_probe_all()
{
    // The queue is built anew from all files without a duration, so an addition during probing
    // loses none of those waiting, and a file that could not be read gets another try.
    _probe_queue.clear();
    for (int i = 0; i < items.size(); ++i) {
        if (!items[i].duration)
            _probe_queue.append(i);
    }
    if (!_probe_timer) {
        _probe_timer = new QTimer(this);
        connect(_probe_timer, &QTimer::timeout, this, &MainWindow::_probe_next);
    }
    if (!_probe_timer->isActive())
        _probe_timer->start(ProbeIntervalMs);
}

void MainWindow::_probe_next()
{
    if (_probe_queue.isEmpty()) {
        _probe_timer->stop();
        return;
    }
    const int row = _probe_queue.takeFirst();
    BatchItem &item = items[row];
    if (const std::optional<ProbeResult> result = probe_media(item.path)) {
        item.duration = result->duration;
        item.width = result->width;
        item.height = result->height;
        item.size = result->size;
        // A missing width counts as 0, so once this holds both values exist and may be
        // dereferenced. 1920 and 1080 are shown as a size; with no width the cell gets the dash.
        const bool sized = item.width.value_or(0) != 0 && item.height;
        table->setItem(row, ColDuration, make_status_item(format_duration(item.duration)));
        table->setItem(row, ColResolution,
                       make_status_item(sized ? UiText::FrameSize.arg(*item.width).arg(*item.height) : UiText::Dash));
        table->setItem(row, ColSize, make_status_item(format_size(item.size)));
    } else {
        table->setItem(row, ColDuration, make_status_item(UiText::Dash));
        table->setItem(row, ColStatus, make_status_item(UiText::Unreadable, QColor(Qt::red)));
    }
    // The last file restores the default hint; the timer stops on the tick after it, when it finds
    // the queue empty.
    if (_probe_queue.isEmpty())
        hint_lbl->setText(UiText::DefaultHint);
}

void MainWindow::_clear_list()
{
    if (_running) {
        m_prompts->warning(this, UiText::Notice, UiText::CannotClearWhileRunning);
        return;
    }
    items.clear();
    // Numbers left in the queue would point past the end of the emptied list. A running timer then
    // stops itself at its next tick.
    _probe_queue.clear();
    table->setRowCount(0);
    total_bar->setValue(0);
    cur_lbl->setText(UiText::Idle);
}
