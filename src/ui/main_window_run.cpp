// Run control: starting a batch with its preview, pause, resume, cancel, and showing
// what the worker reports.
#include "main_window.h"

#include "format.h"
#include "status_item.h"
#include "tools.h"
#include "transcode_worker.h"
#include "ui_texts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>

#include <algorithm>

namespace {

RootDefaults root_defaults()
{
    return {QDir::toNativeSeparators(QDir::homePath()),
            QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))};
}

} // namespace

QString MainWindow::_resolve_out_dir() const
{
    return resolve_out_root(out_dir_edit->text(), root_defaults(), NativeFileSystem(), native_path_flavor());
}

// Returns nothing on failure, and _start then shows the text left in error. Sources go in list
// order, since _start pairs outPaths[idx] with runItems[idx].
std::optional<OutputPlan> MainWindow::_build_out_paths(const PresetChoice &choice, QString *error)
{
    QStringList sources;
    sources.reserve(items.size());
    for (const BatchItem &item : std::as_const(items))
        sources << item.path;
    NativeFileSystem disk;
    return plan_output_paths(_resolve_out_dir(), sources, rb_modeA->isChecked(), container_key(choice), disk,
                             native_path_flavor(), error);
}

void MainWindow::_start()
{
    if (_running)
        return;
    if (items.isEmpty()) {
        m_prompts->information(this, UiText::Notice, UiText::NoFiles);
        return;
    }
    // One file without a duration yet holds back the whole batch.
    if (std::any_of(items.cbegin(), items.cend(), [](const BatchItem &item) { return !item.duration; })) {
        m_prompts->information(this, UiText::Notice, UiText::StillProbing);
        return;
    }

    const PresetChoice choice = _current_preset();
    QString error;
    const std::optional<OutputPlan> plan = _build_out_paths(choice, &error);
    if (!plan) {
        m_prompts->warning(this, UiText::ErrorTitle, error);
        return;
    }

    // The preview comes up again only when the root changes: after an accepted start to D:\out,
    // another start to D:\out skips it, while D:\new brings it back.
    if (_previewed_out_root.isEmpty() || plan->root != _previewed_out_root) {
        // A trial for the first file whose arguments are thrown away; only success counts, so a
        // failure to build them shows up before the preview does.
        if (!build_ffmpeg_args(items.first().path, plan->paths.first(), choice, &error)) {
            m_prompts->warning(this, UiText::EngineMissingTitle, error + QStringLiteral("\n\n") + UiText::EngineMissingHelp);
            return;
        }
        const QString encoder = detect_h264_encoder().name;
        if (!m_prompts->confirm_preview(this, _preview_rows(*plan, choice, encoder)))
            return;
        // Set only after acceptance, so a declined preview comes up again at the next start.
        _previewed_out_root = plan->root;
    }

    for (int row = 0; row < table->rowCount(); ++row)
        table->setItem(row, ColStatus, make_status_item(UiText::Waiting));
    total_bar->setValue(0);
    cur_lbl->setText(UiText::Preparing);

    // The run works on its own copy: files added meanwhile are shown but not processed.
    const QList<BatchItem> runItems = items;
    const QStringList outPaths = plan->paths;
    // Captures the two lists and the preset by value, so a later call reads none of the window's
    // members.
    ArgsFn args = [runItems, outPaths, choice](int idx, QString *err) {
        return build_ffmpeg_args(runItems[idx].path, outPaths[idx], choice, err);
    };
    auto *worker = new TranscodeWorker(runItems, outPaths, std::move(args), this);
    _worker = worker;
    // Queued delivery runs these slots in the window's thread, where widgets may be touched. It
    // also leaves calls waiting in the event queue, which _stop_run_and_wait clears.
    connect(worker, &TranscodeWorker::sig_progress, this, &MainWindow::_on_progress, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_total, this, &MainWindow::_on_total, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_file_done, this, &MainWindow::_on_file_done, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_all_done, this, &MainWindow::_on_all_done, Qt::QueuedConnection);
    connect(worker, &TranscodeWorker::sig_current, this, &MainWindow::_on_current, Qt::QueuedConnection);
    // Released only once its thread has finished, which may be after sig_all_done arrives.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    // A run cancelled while paused leaves this flag set, so each start clears it.
    _paused = false;
    _set_running(true);
    worker->start();
}

QStringList MainWindow::_preview_rows(const OutputPlan &plan, const PresetChoice &choice, const QString &encoder) const
{
    const BatchItem &first = items.first();
    const bool streamCopy = choice.key == PresetKey::Custom && choice.custom && choice.custom->keep_codec;
    // A width that is missing or 0 reads as unknown; a width of 1920 without a height gives 1920
    // and 0.
    const QString size = first.width.value_or(0) != 0
                             ? UiText::FrameSize.arg(*first.width).arg(first.height.value_or(0))
                             : UiText::Unknown;
    return {
        UiText::PreviewFolder.arg(plan.root),
        UiText::PreviewFormat.arg(container_key(choice)),
        UiText::PreviewCodec.arg(streamCopy ? UiText::PreviewStreamCopy : UiText::PreviewH264.arg(encoder)),
        QString(),
        UiText::PreviewFile.arg(first.name),
        UiText::PreviewSize.arg(size, format_duration(first.duration)),
        UiText::PreviewOutput.arg(file_name_part(plan.paths.first(), native_path_flavor())),
        UiText::PreviewCount.arg(items.size()),
    };
}

// Putting the caption back to Pause matters when a run ends while paused, as the button would
// otherwise still offer Resume.
void MainWindow::_set_running(bool running)
{
    _running = running;
    start_btn->setEnabled(!running);
    pause_btn->setEnabled(running);
    cancel_btn->setEnabled(running);
    pause_btn->setText(UiText::Pause);
}

void MainWindow::_toggle_pause()
{
    if (!_worker)
        return;
    if (_paused) {
        _worker->resume();
        _paused = false;
        pause_btn->setText(UiText::Pause);
        // If _on_current has replaced the text since the pause, there is no suffix left and this
        // changes nothing.
        cur_lbl->setText(cur_lbl->text().remove(UiText::PausedSuffix));
    } else {
        _worker->pause();
        _paused = true;
        pause_btn->setText(UiText::Resume);
        cur_lbl->setText(cur_lbl->text() + UiText::PausedSuffix);
    }
}

// Only asks the worker to stop: _worker and _running stay as they are until sig_all_done reaches
// _on_all_done. The button stays grey until the next run enables it.
void MainWindow::_cancel()
{
    if (!_worker)
        return;
    _worker->cancel();
    cancel_btn->setEnabled(false);
}

// The cell's item is replaced, not edited, so a colour from an earlier status does not linger when
// color is empty.
void MainWindow::_set_status(int row, const QString &text, std::optional<QColor> color)
{
    table->setItem(row, ColStatus, make_status_item(text, color));
}

// idx counts in the run's copy of the items and serves directly as the table row, so rows must
// keep their places during a run.
void MainWindow::_on_current(int idx, const QString &name)
{
    cur_lbl->setText(UiText::Processing.arg(name));
    _set_status(idx, UiText::Transcoding, QColor(Qt::blue));
}

void MainWindow::_on_progress(int idx, double pct)
{
    _set_status(idx, UiText::TranscodingPercent.arg(qint64(round_half_even(pct))), QColor(Qt::blue));
}

void MainWindow::_on_total(int done, int total)
{
    // Integer division rounds down: 2 of 3 gives 66, and 3 of 3 gives 100. A total of 0 gives 0
    // instead of a division by zero.
    total_bar->setValue(total == 0 ? 0 : done * 100 / total);
}

void MainWindow::_on_file_done(int idx, bool ok, const QString &msg)
{
    if (ok)
        _set_status(idx, UiText::Done, QColor(Qt::darkGreen));
    else
        _set_status(idx, msg, QColor(Qt::red));
}

void MainWindow::_on_all_done(bool cancelled, const QString &summary)
{
    // Done before the dialogs below, so that pause and cancel find no worker while one is open.
    // The object itself is deleted through the finished connection made in _start.
    _worker = nullptr;
    _set_running(false);
    cur_lbl->setText(summary);

    const QString root = _resolve_out_dir();
    if (cancelled) {
        m_prompts->information(this, UiText::CancelledTitle, summary);
        return;
    }
    const QString text = summary + QStringLiteral("\n\n") + UiText::OutputFolderLine + u'\n' + root;
    if (m_prompts->completion(this, UiText::FinishedTitle, text) && !m_prompts->open_folder(root))
        m_prompts->information(this, UiText::Notice, UiText::CannotOpenFolder + u'\n' + root);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    _stop_run_and_wait();
    QMainWindow::closeEvent(event);
}

void MainWindow::_stop_run_and_wait()
{
    if (!_worker)
        return;
    // Ends the running ffmpeg and waits for the thread, so neither outlives the window;
    // what the worker still reported is of no use to a window that is going away.
    _worker->cancel();
    // Blocks the window's thread, and has to follow cancel, or it would wait for the rest of the
    // batch.
    _worker->wait();
    // Has to come after the wait, when the thread can post nothing more. It also drops a queued
    // sig_all_done, whose slot would open a dialog during closing.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    _worker = nullptr;
    _running = false;
}
