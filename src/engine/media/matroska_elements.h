#pragma once

#include "media/probe.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// What the elements of a Matroska file say, read from bytes already read; free of I/O.

// The IDs of the elements a Matroska file's head is walked by, marker bits kept.
enum class MatroskaId : quint32 {
    Ebml = 0x1A45DFA3, // the header before the segment
    Segment = 0x18538067,
    Info = 0x1549A966,
    Tracks = 0x1654AE6B,
    Tags = 0x1254C367,
    Cluster = 0x1F43B675, // the first one ends the head
};

// An element's header: its ID, how long the header is and how much data follows it.
struct EbmlElement
{
    quint32 id = 0;
    qint64 headerSize = 0;
    std::optional<qint64> size; // unknown, as a stream being written leaves it
};

// The element header that starts `bytes`; nothing when it is cut short or is not one.
std::optional<EbmlElement> ebml_element_at(QByteArrayView bytes);

// The longest an element header can be: a 4-byte ID and an 8-byte size.
constexpr qsizetype EbmlLongestHeader = 12;

// The data of the segment's elements before its first cluster that tell its length and
// its tracks, each without its header.
struct MatroskaHead
{
    QByteArray info;
    QByteArray tracks;
    QList<QByteArray> tags;
};

// The length and the tracks the head declares: the segment's length from its Info, each
// track's kind from Tracks, and each track's length from its "DURATION" tag, as ffmpeg
// writes it when it finishes the file. Nothing when the head lacks any of them or an
// element does not fit in what holds it.
std::optional<ProbeResult> matroska_facts(const MatroskaHead &head);
