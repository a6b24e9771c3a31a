// What the window does: shows the session's state, forwards the user's actions to it,
// and asks the user what only the user can answer.
#include "main_window.h"
#include "status_label.h"

#include "about_dialog.h"
#include "list/batch_session.h"
#include "run/run_control.h"
#include "run/start_gate.h"
#include "error_details_dialog.h"
#include "file_table_view.h"
#include "preview_rows.h"
#include "space_warning.h"
#include "ui_texts.h"
#include "list/video_files.h"
#include "batch_texts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QUrl>

using namespace Qt::StringLiterals;

// Shows the batch's state in the window and carries the user's actions back to it. bind_session
// fills the controls once and then connects signals, so later changes in the session, the run
// status and the start gate arrive by themselves. A start travels from start() to the gate, which
// may ask for a preview or a space warning by signal and gets the user's reply through an answer
// call. When the run ends, show_outcome takes over. Choosers that come back empty change nothing.
void MainWindow::bind_session()
{
    m_hintLabel->setText(m_session->hint());
    const RunStatus &status = m_run->status();
    m_statusLabel->set_status(status.status_text(), status.status_name());
    m_totalBar->setValue(status.total_progress());
    update_bar_text();
    update_run_buttons();
    connect(m_session, &BatchSession::hint_changed, m_hintLabel, &QLabel::setText);
    connect(m_session, &BatchSession::notice_raised, this, &MainWindow::show_notice);
    connect(&status, &RunStatus::status_text_changed, this,
            [this](const QString &text) { m_statusLabel->set_status(text, m_run->status().status_name()); });
    connect(&status, &RunStatus::total_progress_changed, m_totalBar, &QProgressBar::setValue);
    // Must stay connected after setValue: slots run in the order of their connection, and
    // update_bar_text reads the new value back from the bar.
    connect(&status, &RunStatus::total_progress_changed, this, &MainWindow::update_bar_text);
    connect(&status, &RunStatus::time_left_changed, this, &MainWindow::update_bar_text);
    connect(m_run, &RunControl::run_state_changed, this, &MainWindow::update_run_buttons);
    connect(m_gate, &StartGate::pending_changed, this, &MainWindow::update_run_buttons);
    connect(m_gate, &StartGate::notice_raised, this, &MainWindow::show_notice);
    connect(m_gate, &StartGate::preview_requested, this, [this](const RunPlan &plan) {
        m_gate->answer_preview(m_prompts->confirm_preview(this, preview_rows(plan)));
    });
    connect(m_gate, &StartGate::space_warning_requested, this, [this](const QList<SpaceShortfall> &shortfalls) {
        m_gate->answer_space_warning(m_prompts->confirm_low_space(this, space_warning_text(shortfalls)));
    });
    connect(m_run, &RunControl::run_finished, this, &MainWindow::show_outcome);
    update_after_run_choices();
    connect(&m_run->after_run(), &AfterRun::abilities_changed, this, &MainWindow::update_after_run_choices);
    // Row 0 has no data, so its QVariant is invalid and becomes nullopt; the other rows give their
    // PowerAction. Changes made by code arrive here too, not only the user's.
    connect(m_afterRunBox, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant action = m_afterRunBox->currentData();
        m_run->after_run().set_choice(action.isValid() ? std::optional(action.value<PowerAction>()) : std::nullopt);
    });
}

void MainWindow::update_after_run_choices()
{
    const PowerAbilities &abilities = m_run->after_run().abilities();
    auto *items = qobject_cast<QStandardItemModel *>(m_afterRunBox->model());
    for (int row = 1; row < m_afterRunBox->count(); ++row) {
        const bool powerOff = m_afterRunBox->itemData(row).value<PowerAction>() == PowerAction::PowerOff;
        QStandardItem *item = items->item(row);
        item->setEnabled(powerOff ? abilities.powerOff : abilities.sleep);
        item->setToolTip(powerOff ? abilities.powerOffWhyNot : abilities.sleepWhyNot);
        // A chosen action that is no longer possible gives way to row 0. If power off at row 2
        // becomes impossible while chosen, the index goes from 2 to 0 and the signal clears the
        // run's choice.
        if (!item->isEnabled() && m_afterRunBox->currentIndex() == row)
            m_afterRunBox->setCurrentIndex(0);
    }
}

void MainWindow::update_bar_text()
{
    // The percentage, then the time left once it is known; a screen reader reads the same.
    const QString timeLeft = m_run->status().time_left();
    // Qt replaces %p with the percentage: at 42 the bar reads 42%. The time left follows with
    // nothing in between, so any separator has to come with it.
    m_totalBar->setFormat(u"%p%"_s + timeLeft);
    m_totalBar->setAccessibleDescription(QString::number(m_totalBar->value()) + u'%' + timeLeft);
}

// A start still pending at the gate blocks a second one before the run has begun. After a cancel
// request the cancel button is disabled, while pause stays enabled until the run has ended.
void MainWindow::update_run_buttons()
{
    const bool running = m_run->running();
    m_startButton->setEnabled(!running && !m_gate->start_pending());
    m_pauseButton->setEnabled(running);
    m_pauseButton->setText(m_run->paused() ? UiText::Resume : UiText::Pause);
    m_cancelButton->setEnabled(running && !m_run->cancel_requested());
}

void MainWindow::pick_files()
{
    QStringList patterns;
    // Each extension must bring its own dot: .mp4 becomes *.mp4. Sorting gives the filter a fixed
    // order whatever order the extensions come in.
    for (const QString &extension : VideoExtensions)
        patterns << u'*' + extension;
    patterns.sort();
    const QStringList files =
        m_prompts->open_files(this, UiText::PickFilesCaption, UiText::PickFilesFilter.arg(patterns.join(u' ')));
    if (!files.isEmpty())
        m_session->add_paths(files);
}

void MainWindow::pick_folder()
{
    const QString folder = m_prompts->existing_directory(this, UiText::PickFolderCaption);
    if (!folder.isEmpty())
        m_session->add_paths({folder}, true);
}

void MainWindow::pick_out_dir()
{
    const QString dir = m_prompts->existing_directory(this, UiText::PickOutDirCaption);
    if (!dir.isEmpty())
        m_outDirEdit->setText(dir);
}

void MainWindow::open_about()
{
    AboutDialog dialog(this);
    dialog.exec();
}

// Qt delivers a drop only after the drag was accepted. Any URLs will do here; dropEvent leaves out
// those that are not local files, and adds nothing if none remains.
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
        m_session->add_paths(paths);
}

void MainWindow::start()
{
    // The controls are read once, at the click, so changes made to them afterwards do not affect
    // this request.
    const RunRequest request{current_preset(), m_outDirEdit->text(), m_modeMirror->isChecked()};
    m_gate->start(request);
}

void MainWindow::show_notice(const Notice &notice)
{
    if (notice.kind == Notice::Kind::Warning)
        m_prompts->warning(this, notice.title, notice.text);
    else
        m_prompts->information(this, notice.title, notice.text);
}

void MainWindow::show_outcome(const RunOutcome &outcome)
{
    // A batch left to run alone says when it has ended.
    if (!isActiveWindow())
        m_prompts->call_attention(this, outcome.cancelled ? UiText::CancelledTitle : UiText::FinishedTitle,
                                  outcome.summary);
    // A cancelled run ends here: no countdown to sleep or power off and no offer to open the
    // folder.
    if (outcome.cancelled) {
        m_prompts->information(this, UiText::CancelledTitle, outcome.summary);
        return;
    }
    // The machine may go once the minute has passed; the box below is what the user
    // finds if it did not, or after it woke.
    if (m_run->after_run().counting())
        m_prompts->power_countdown(this, m_run->after_run());
    const QString text = outcome.summary + QStringLiteral("\n\n") + UiText::OutputFolderLine + u'\n' + outcome.root;
    if (m_prompts->completion(this, UiText::FinishedTitle, text) && !m_prompts->open_folder(outcome.root))
        m_prompts->information(this, SessionText::Notice, UiText::CannotOpenFolder + u'\n' + outcome.root);
}

void MainWindow::show_table_menu(const QPoint &position)
{
    // Off the rows the index is invalid and the details stay disabled. Removal goes by the
    // selection instead, which need not include the clicked row.
    const QModelIndex index = m_table->indexAt(position);
    QMenu menu(this);
    QAction *removeSelected = menu.addAction(UiText::RemoveSelected);
    QAction *removeUnreadable = menu.addAction(UiText::RemoveUnreadable);
    QAction *removeFinished = menu.addAction(UiText::RemoveFinished);
    QAction *details = menu.addAction(UiText::ShowDetails);
    removeSelected->setEnabled(m_table->selectionModel()->hasSelection());
    details->setEnabled(index.isValid() && m_session->files().failed_state(index.row()));
    connect(removeSelected, &QAction::triggered, this, &MainWindow::remove_selected);
    connect(removeUnreadable, &QAction::triggered, m_session, &BatchSession::remove_unreadable);
    connect(removeFinished, &QAction::triggered, m_session, &BatchSession::remove_finished);
    connect(details, &QAction::triggered, this, [this, index] { show_failure(index.row()); });
    menu.exec(m_table->viewport()->mapToGlobal(position));
}

void MainWindow::remove_selected()
{
    // The row numbers are gathered first and handed over in one call, since removing a row shifts
    // the numbers below it and changes the selection.
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    m_session->remove_rows(rows);
}

void MainWindow::show_failure(int row)
{
    // The menu and the double click both end here, so the row is checked against the list as it is
    // now, which may have shrunk since the index was taken.
    if (row < 0 || row >= m_session->files().size())
        return;
    if (const ItemState *failed = m_session->files().failed_state(row))
        m_prompts->error_details(this, *failed);
}

void MainWindow::add_paths(const QStringList &paths, int undecodableNames)
{
    m_session->add_paths(paths, false, undecodableNames);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The run is shut down before the session, and both before the base class handles the event.
    // This handler neither asks the user nor refuses the close.
    m_run->shutdown();
    m_session->shutdown();
    QMainWindow::closeEvent(event);
}
