/*
 * Takes one planned item from a temporary file to its finished name. start() reserves the
 * temporary and runs ffmpeg, judge() reads how it ended, an OutputCheck examines the file, and
 * on_checked() gives it its final name. m_child and m_check mark the stage and are not set
 * together. The result is told through ended(), while a job cancelled or destroyed midway leaves
 * its child to FinishingChildren. m_details gathers along the way what a failed or cancelled state
 * carries.
 */
#include "run/item_job.h"

#include "batch_texts.h"
#include "failure_reason.h"
#include "plan/output_planner.h"
#include "run/decode_errors.h"
#include "run/finishing_children.h"
#include "run/output_check.h"
#include "run/output_files.h"
#include "run/transcode_report.h"
#include "command/transcode_command.h"
#include "process/tool_runner.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

// m_details and m_tracker read m_item, so m_item has to be declared before them. An unknown
// duration reaches the tracker as 0.
ItemJob::ItemJob(const RunPlan &plan, int index, FinishingChildren &finishing, QObject *parent)
    : QObject(parent)
    , m_plan(plan)
    , m_finishing(finishing)
    , m_item(plan.items[index])
    , m_index(index)
    , m_details{{}, m_item.file.path, {}, WorkerText::NotRun, {}}
    , m_tracker(std::make_unique<ProgressTracker>(m_item.file.duration().value_or(0.0)))
{
}

ItemJob::~ItemJob()
{
    // An output being checked is whole; the check ends with the job.
    let_child_finish();
}

void ItemJob::let_child_finish()
{
    // Adoption cuts the child's signals, so on_child_finished() does not follow and the pointer
    // can be cleared.
    if (!m_child)
        return;
    m_finishing.adopt(m_child, m_temporary, m_plan.settings.container);
    m_child = nullptr;
}

qint64 ItemJob::process_id() const
{
    return m_child ? m_child->process_id() : 0;
}

void ItemJob::start()
{
    // The output's folder is made as the first item bound for it starts.
    NativeFileSystem disk;
    if (const Result<void> folder = disk.make_path(folder_part(m_item.plannedPath, native_path_flavor())); !folder) {
        fail_to_write(folder.error(), folder.write_error(), FailureCause::CannotMakeFolder, false);
        return;
    }
    const Result<QString> temporary = reserve_temporary(m_item.plannedPath, native_path_flavor());
    if (!temporary) {
        fail_to_write(temporary.error(), temporary.write_error(), FailureCause::CannotReserve, false);
        return;
    }
    m_temporary = *temporary;
    // The planned arguments stop short of the output, so the temporary goes last. Progress goes to
    // standard output, read line by line; standard error is collected for judge().
    const QStringList args = QStringList{u"-progress"_s, u"pipe:1"_s} + m_item.args + QStringList{m_temporary};
    m_details.command = QStringList{m_plan.tools.ffmpeg} + args;
    // Stands in the details if the start fails; judge() replaces it once ffmpeg has run.
    m_details.exitStatus = WorkerText::NotStarted;

    m_child = new ToolRunner(this);
    m_child->set_end_request(FfmpegEndRequest);
    m_child->set_standard_output(ToolRunner::Output::Lines);
    m_child->set_standard_error(ToolRunner::Output::Collect);
    connect(m_child, &ToolRunner::output_lines, this, &ItemJob::on_lines);
    connect(m_child, &ToolRunner::finished, this, &ItemJob::on_child_finished);
    m_child->start(m_plan.tools.ffmpeg, args);
}

void ItemJob::suspend()
{
    if (m_child)
        m_child->suspend();
}

void ItemJob::resume()
{
    if (m_child)
        m_child->resume();
}

void ItemJob::cancel()
{
    // A second cancel, or one before the start or after the end, does nothing, so ended() is not
    // sent for it.
    if (m_cancel || (!m_child && !m_check))
        return;
    m_cancel = true;
    // The row says "cancelled" at once; ffmpeg's partial plays once it is finished.
    let_child_finish();
    // Deleting it ends its children.
    delete m_check;
    m_check = nullptr;
    // From the event loop: the run is going through its items.
    QMetaObject::invokeMethod(
        this, [this] { emit ended(end_state(ItemPhase::Cancelled), true); }, Qt::QueuedConnection);
}

void ItemJob::on_lines(const QStringList &lines)
{
    for (const QString &line : lines) {
        // Tested for each line, as a receiver of progressed() may cancel partway through the
        // batch.
        if (m_cancel)
            return;
        if (const std::optional<double> pct = m_tracker->feed(line))
            emit progressed(*pct);
    }
}

void ItemJob::on_child_finished(const ToolOutcome &outcome)
{
    // The child is still sending this signal, so its deletion waits for the event loop.
    m_child->deleteLater();
    m_child = nullptr;
    // A state means the item is over; nothing means the output goes on to the check. judge() comes
    // first because it reads the size of the file that may then be removed.
    if (const std::optional<ItemState> state = judge(outcome)) {
        discard_if_no_media(m_temporary, m_plan.settings.container);
        emit ended(*state, true);
        return;
    }
    // Checked before it takes its name.
    m_check = new OutputCheck(m_temporary, m_plan.tools, m_item.expected, m_plan.settings, this);
    connect(m_check, &OutputCheck::finished, this, [this](const OutputVerdict &verdict) {
        m_check->deleteLater();
        m_check = nullptr;
        on_checked(verdict);
    });
    m_check->start();
    emit child_ended();
}

void ItemJob::on_checked(const OutputVerdict &verdict)
{
    if (verdict.failure) {
        fail({*verdict.failure, {}}, true);
        return;
    }
    const PathFlavor flavor = native_path_flavor();
    const Result<QString> finished =
        finish_output(m_temporary, m_item.plannedPath, m_item.file.path, m_plan.settings, flavor);
    if (!finished) {
        fail_to_write(finished.error(), finished.write_error(), FailureCause::CannotRename, true);
        return;
    }
    ItemState done;
    done.phase = ItemPhase::Done;
    // savedAs is filled only when the file ended up under something other than the planned path.
    if (*finished != m_item.plannedPath)
        done.savedAs = file_name_part(*finished, flavor);
    done.notes = m_item.notes + verdict.notes;
    // The check may have noted the damage already; it is told once.
    const bool told = std::any_of(done.notes.cbegin(), done.notes.cend(),
                                  [](const ItemNote &note) { return note.kind == ItemNote::Kind::SourceDamaged; });
    if (m_damaged && !told)
        done.notes << ItemNote(ItemNote::Kind::SourceDamaged);
    emit ended(done, true);
}

std::optional<ItemState> ItemJob::judge(const ToolOutcome &outcome)
{
    using End = ToolOutcome::End;
    if (outcome.end == End::FailedToStart) {
        m_details.errorLines = {outcome.errorString};
        return end_state(m_cancel ? ItemPhase::Cancelled : ItemPhase::Failed,
                         {FailureCause::NotStarted, outcome.errorString});
    }
    m_details.errorLines = last_error_lines(outcome.standardError, ErrorLinesKept);
    m_details.exitStatus = outcome.crashed || outcome.end == End::Abandoned
                               ? WorkerText::KilledExit
                               : WorkerText::ExitCode.arg(outcome.exitCode);
    // Comes before the failure tests, so a stopped child counts as cancelled whatever its exit
    // code.
    if (m_cancel || outcome.end == End::Stopped || outcome.end == End::Abandoned)
        return end_state(ItemPhase::Cancelled);
    const std::optional<ItemFailure> known = known_cause(m_details.errorLines, m_item.file.facts().streams,
                                                         m_plan.settings.container.extension.toUpper());
    // An exit code of success is not enough: error lines that tell of an unfinished output fail
    // the item too.
    if (!outcome.succeeded() || output_left_unfinished(m_details.errorLines)) {
        m_details.tellingLine = telling_error_line(m_details.errorLines);
        return end_state(ItemPhase::Failed,
                         known.value_or(ItemFailure{FailureCause::FfmpegLine, m_details.tellingLine}));
    }
    // The reserved file exists from the start: only what ffmpeg wrote into it counts.
    if (QFileInfo(m_temporary).size() == 0)
        return end_state(ItemPhase::Failed, {FailureCause::NoOutput, {}});
    // With a threshold of 10, nine lines of weight 1 pass, while one "EBML number" line weighs 10
    // and marks the source damaged by itself. The item may still succeed, with a note.
    m_damaged = count_decode_errors(outcome.standardError) >= DamageThreshold;
    return std::nullopt;
}

ItemState ItemJob::end_state(ItemPhase phase, const ItemFailure &failure) const
{
    ItemState state(phase);
    state.failure = failure;
    state.details = m_details;
    return state;
}

void ItemJob::fail(const ItemFailure &failure, bool ran)
{
    emit ended(end_state(ItemPhase::Failed, failure), ran);
}

// The error is added before fail(), since end_state() copies m_details as it stands.
void ItemJob::fail_to_write(const QString &error, WriteError write, FailureCause otherwise, bool ran)
{
    // The system's words go to the details; the row says the cause where its code tells it.
    m_details.errorLines << error;
    fail(write_failure(write).value_or(ItemFailure{otherwise, error}), ran);
}
