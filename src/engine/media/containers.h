#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The containers a run can write.
enum class Container { Mp4, Mov, Mkv, Avi };

// What an output container is and what it holds, in one table: every question the
// program asks of a container is asked here.
struct ContainerTraits
{
    // How the container handles text subtitles.
    enum class TextSubtitles { None, AsMovText, AsTheyAre };

    QString extension; // mp4, mkv, mov or avi: the preset's key and the file's extension
    QString muxer; // named after "-f"
    bool quickTime = false; // MP4 or MOV: boxes, handler names, Apple's metadata keys
    TextSubtitles textSubtitles = TextSubtitles::None;
    bool pictureSubtitles = false; // PGS, DVD and DVB subtitles as they are
    bool keepsCover = false; // cover art, in its own box
    // ffmpeg's muxer copies the source's brands into the file type box, the Dolby one
    // of a Dolby Vision source among them.
    bool copiesSourceBrands = false;
    // Codecs as ffmpeg 5.1's muxer answered a stream copy of each: the only ones it
    // takes where `onlyListed`, else the ones it refuses.
    bool onlyListed = false;
    QStringList listedCodecs;

    // Whether a stream of this codec can be stream-copied into the container as it is.
    bool holds_as_is(const QString &codec) const;
    // Whether cover art in this codec can be kept.
    bool holds_cover(const QString &codec) const;
    // Whether the container holds attached files, the fonts of styled subtitles among them.
    bool holds_attachments() const;
    // Matroska: EBML elements, its length and tracks told in its head.
    bool is_matroska() const;
    // Whether a copied picture keeps its turn (a phone's display matrix) and a trimmed
    // source its trim (an edit list): ffmpeg 5.1 writes either into MP4 and MOV alone.
    bool holds_turn() const;
    bool holds_trim() const;
    // The bitstream filter a copied picture of this codec needs for the container: AVI
    // takes H.264 and HEVC with start codes alone, which MP4 and Matroska sources lack;
    // empty where none is needed. The filter leaves a picture that has them as it is.
    QString start_code_filter(const QString &codec) const;
    // Whether a data stream with this four-character code is held as it is: a GoPro's
    // telemetry in MP4 and MOV.
    bool holds_data(const QString &codecTag) const;
    // Whether a picture subtitle of this codec is held as it is.
    bool holds_picture_subtitle(const QString &codec) const;
    // The codec a text subtitle of `codec` is written as; empty where it is not held.
    QString text_subtitle_codec(const QString &codec) const;
    // Whether ffmpeg writes this creation time into the container so that it reads back
    // the same.
    bool holds_date(const QDateTime &date) const;
    // A stream's language (ISO 639-2) as the container must be told it; empty where it
    // needs no telling.
    QString language_code(const QString &language) const;
};

// The traits of a container.
const ContainerTraits &container_traits(Container container);

// The least rate an AAC sound is given: 64 kbit/s for each channel pair, a mono one
// counting as a pair.
qint64 audio_rate_floor(int channels);
