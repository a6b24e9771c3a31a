/*
 * Words the state of an item for display: its row's status cell, and the sentence for a failure's
 * cause. status_cell picks by phase and hands a finished item to done_status, which adds the notes
 * worded by note_text, and a failed one to failure_status. That one words the causes without a
 * sentence itself and leaves the rest to failure_sentence. Nothing here keeps state, so equal
 * input gives equal text under the same wording.
 */
#include "item_state.h"

#include "batch_texts.h"
#include "format.h"

// A cause that ends up empty here needs its own case in failure_status, or its row would show the
// bare failure prefix with nothing after it. The switch has no default, so a compiler that warns
// of unhandled enumerators points out a cause added later.
QString failure_sentence(const ItemFailure &failure)
{
    switch (failure.cause) {
    case FailureCause::DiskFull:
        return FailureText::DiskFull;
    case FailureCause::NameTooLong:
        return FailureText::NameTooLong;
    case FailureCause::NoPermission:
        return FailureText::NoPermission;
    case FailureCause::ReadOnlyVolume:
        return FailureText::ReadOnlyVolume;
    case FailureCause::EncoderMissing:
        return FailureText::EncoderMissing;
    case FailureCause::PictureTooSmall:
        return FailureText::PictureTooSmall;
    case FailureCause::NoStream:
        return FailureText::NoStream;
    case FailureCause::StillPicture:
        return FailureText::StillPicture.arg(failure.detail);
    // "AV1 视频" starts with A, below 0x80, and gets a space before it; "苹果空间音频" goes in unchanged.
    // The test for empty comes first because front() needs a character to read.
    case FailureCause::DecoderMissing:
        // A Latin name stands apart from the Chinese before it.
        return FailureText::NamedCodecUnsupported.arg(
            !failure.detail.isEmpty() && failure.detail.front().unicode() < 0x80 ? u' ' + failure.detail
                                                                                 : failure.detail);
    case FailureCause::StreamUnsupported:
        return FailureText::CodecUnsupported.arg(failure.detail);
    case FailureCause::DamagedSource:
        return FailureText::DamagedSource;
    case FailureCause::PictureNotHeld:
        return FailureText::PictureNotHeld.arg(failure.detail);
    case FailureCause::TurnLost:
        return FailureText::TurnLost.arg(failure.detail);
    case FailureCause::TrimLost:
        return FailureText::TrimLost.arg(failure.detail);
    case FailureCause::MuxerRefused:
        return FailureText::MuxerRefused.arg(failure.detail);
    case FailureCause::NoOutput:
        return WorkerText::NoOutput;
    case FailureCause::OutputUnreadable:
        return WorkerText::OutputUnreadable;
    case FailureCause::NoPicture:
        return WorkerText::OutputWithoutPicture;
    case FailureCause::SoundMissing:
        return WorkerText::OutputWithoutSound;
    case FailureCause::Undecodable:
        return WorkerText::OutputUndecodable;
    case FailureCause::TooLong:
        return WorkerText::OutputTooLong;
    // These get no sentence; failure_status builds their text from a prefix or template and the
    // detail.
    case FailureCause::FfmpegLine:
    case FailureCause::ArgsFailed:
    case FailureCause::OutsideRoot:
    case FailureCause::CannotMakeFolder:
    case FailureCause::CannotReserve:
    case FailureCause::CannotRename:
    case FailureCause::NotStarted:
        break;
    }
    return {};
}

// Each kind reads just the fields that its enumerator lists in ItemNote; the others keep their
// defaults and are ignored.
QString note_text(const ItemNote &note)
{
    switch (note.kind) {
    case ItemNote::Kind::NoToneMapping:
        return WorkerText::NoToneMapping;
    case ItemNote::Kind::AudioUnreadable:
        return WorkerText::AudioLeftOut.arg(note.count);
    case ItemNote::Kind::AudioEncoded:
        // Chained arg calls fill the lowest-numbered marker still left, so the container must come
        // before the count here and in the cases below.
        return WorkerText::AudioEncoded.arg(note.container).arg(note.count);
    case ItemNote::Kind::SubtitlesLeftOut:
        return WorkerText::SubtitlesLeftOut.arg(note.container).arg(note.count);
    case ItemNote::Kind::CoverLeftOut:
        return WorkerText::CoverLeftOut.arg(note.container);
    case ItemNote::Kind::VideosLeftOut:
        return WorkerText::VideosLeftOut.arg(note.count);
    case ItemNote::Kind::AttachmentsLeftOut:
        return WorkerText::AttachmentsLeftOut.arg(note.container).arg(note.count);
    case ItemNote::Kind::TelemetryLeftOut:
        return WorkerText::TelemetryLeftOut.arg(note.container).arg(note.count);
    case ItemNote::Kind::DataLeftOut:
        return WorkerText::DataLeftOut.arg(note.container).arg(note.count);
    case ItemNote::Kind::SourceIncomplete:
        // Both lengths are in seconds until format_duration words them; the converted one fills
        // the first marker.
        return WorkerText::SourceIncomplete.arg(format_duration(note.converted), format_duration(note.expected));
    case ItemNote::Kind::SourceDamaged:
        return WorkerText::SourceDamaged;
    }
    return {};
}

namespace {

QString failure_status(const ItemFailure &failure)
{
    switch (failure.cause) {
    case FailureCause::FfmpegLine:
        // The detail is empty when no line of ffmpeg's counted, and the row then says the error is
        // unknown instead of ending after the prefix.
        return WorkerText::Failed + (failure.detail.isEmpty() ? WorkerText::UnknownError : failure.detail);
    case FailureCause::ArgsFailed:
        return WorkerText::ArgsFailed + failure.detail;
    case FailureCause::OutsideRoot:
        return WorkerText::OutsideRoot.arg(failure.detail);
    case FailureCause::CannotMakeFolder:
        return WorkerText::Crashed + PlanText::FolderError + failure.detail;
    case FailureCause::CannotReserve:
        return WorkerText::Crashed + WorkerText::CannotReserve + failure.detail;
    case FailureCause::CannotRename:
        return WorkerText::Crashed + WorkerText::CannotRename + failure.detail;
    case FailureCause::NotStarted:
        return WorkerText::Crashed + failure.detail;
    // Covers the causes that have a sentence. A new cause without one would also land here, and
    // the default keeps the compiler from warning of it.
    default:
        return WorkerText::Failed + failure_sentence(failure);
    }
}

// A non-empty savedAs means the output got another name than planned, and the row then tells that
// name. Two notes give the done text, the opening, the first note, the separator, the second note
// and the closing; without notes the brackets are left out too.
QString done_status(const ItemState &state)
{
    const QString done = state.savedAs.isEmpty() ? WorkerText::Done : WorkerText::DoneAs.arg(state.savedAs);
    if (state.notes.isEmpty())
        return done;
    QStringList notes;
    for (const ItemNote &note : state.notes)
        notes << note_text(note);
    return done + WorkerText::NoteOpen + notes.join(WorkerText::NoteSeparator) + WorkerText::NoteClose;
}

} // namespace

StatusCell status_cell(const ItemState &state)
{
    switch (state.phase) {
    case ItemPhase::Waiting:
        return {SessionText::Waiting, CellTone::Plain};
    case ItemPhase::Unreadable:
        return {SessionText::Unreadable, CellTone::Failed};
    case ItemPhase::Converting:
        // Tests whether a percentage is present, not its value: 0 is shown as a percentage, while
        // an absent one gives the text without a number. Rounding and the integer cast keep
        // decimals out of the row.
        return {state.percent ? SessionText::TranscodingPercent.arg(qint64(round_half_even(*state.percent)))
                              : SessionText::Transcoding,
                CellTone::Working};
    case ItemPhase::Done:
        return {done_status(state), CellTone::Done};
    case ItemPhase::Failed:
        return {failure_status(state.failure), CellTone::Failed};
    case ItemPhase::Cancelled:
        // Cancelled shares the tone of a failure but reads neither the failure nor its detail.
        return {WorkerText::Cancelled, CellTone::Failed};
    }
    return {};
}
