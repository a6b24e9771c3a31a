#pragma once

#include "failure_details.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// Where a file of the list stands: what its row shows is made from this alone, and
// every decision about it reads this, never the text of its row.
enum class ItemPhase { Waiting, Unreadable, Converting, Done, Failed, Cancelled };

// Why an item failed. Each has its sentence in batch_texts.h; `detail` carries what the
// sentence names, where it names something.
enum class FailureCause {
    FfmpegLine, // no cause we know: ffmpeg's telling line (detail; empty when it said nothing)
    DiskFull,
    NameTooLong,
    NoPermission,
    ReadOnlyVolume,
    EncoderMissing,
    PictureTooSmall,
    NoStream,
    StillPicture, // detail: the kind of picture, as "JPEG"
    DecoderMissing, // detail: the codec in words, as "AV1 视频"
    StreamUnsupported, // detail: the kind of stream in words, as "视频"
    DamagedSource,
    ArgsFailed, // detail: why the command could not be built
    OutsideRoot, // detail: the output root
    // A stream copy that would not play as its source; detail: the container, as "MKV".
    PictureNotHeld,
    TurnLost,
    TrimLost,
    MuxerRefused, // detail: the container
    NoOutput,
    OutputUnreadable,
    NoPicture,
    SoundMissing,
    Undecodable,
    TooLong,
    CannotMakeFolder, // detail: the folder
    CannotReserve, // detail: the system's reason
    CannotRename, // detail: the system's reason
    NotStarted, // detail: why ffmpeg could not start
};

struct ItemFailure
{
    FailureCause cause = FailureCause::FfmpegLine;
    QString detail;

    bool operator==(const ItemFailure &other) const { return cause == other.cause && detail == other.detail; }
};

// What a finished output could not keep as it was, or what its row should know of it.
struct ItemNote
{
    enum class Kind {
        NoToneMapping,
        AudioUnreadable, // count
        AudioEncoded, // container, count
        SubtitlesLeftOut, // container, count
        CoverLeftOut, // container
        VideosLeftOut, // count
        AttachmentsLeftOut, // container, count
        TelemetryLeftOut, // container, count
        DataLeftOut, // container, count
        SourceIncomplete, // converted and expected seconds
        SourceDamaged,
    };
    ItemNote(Kind kind, int count = 0, QString container = {})
        : kind(kind)
        , count(count)
        , container(std::move(container))
    {
    }

    Kind kind;
    int count = 0;
    QString container; // as "MP4"
    double converted = 0;
    double expected = 0;

    bool operator==(const ItemNote &other) const
    {
        return kind == other.kind && count == other.count && container == other.container
               && converted == other.converted && expected == other.expected;
    }
};

struct ItemState
{
    ItemState() = default;
    ItemState(ItemPhase phase, std::optional<double> percent = std::nullopt)
        : phase(phase)
        , percent(percent)
    {
    }

    ItemPhase phase = ItemPhase::Waiting;
    std::optional<double> percent; // converting, once ffmpeg has told how far it got
    QString savedAs; // done under a name other than the planned one: that name
    QList<ItemNote> notes; // done
    ItemFailure failure; // failed
    FailureDetails details; // failed or cancelled: what the details box shows
};
Q_DECLARE_METATYPE(ItemState)

// How a status cell is painted.
enum class CellTone { Plain, Working, Done, Failed };

struct StatusCell
{
    QString text;
    CellTone tone = CellTone::Plain;
};

// The plain sentence for a cause, as the details box shows it first; empty for the
// causes that have none (ffmpeg's own line, the program's own steps).
QString failure_sentence(const ItemFailure &failure);
// A note as the row shows it after "完成".
QString note_text(const ItemNote &note);
// The status cell of an item in that state.
StatusCell status_cell(const ItemState &state);
