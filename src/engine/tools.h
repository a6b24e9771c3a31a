#pragma once

#include <QString>

#include <optional>

// The H.264 encoder that the command builder names, with the flag that asks it for
// "-strict -2". An empty name means no usable encoder.
struct H264Encoder
{
    QString name;
    bool strict = false;

    bool found() const { return !name.isEmpty(); }
};

// The folder holding the running program's executable.
QString get_app_dir();

// Looks for a tool ("ffmpeg" or "ffprobe") beside the program, every time; empty when
// missing. Candidates, in order: ffmpeg/bin/, ffmpeg/, the program folder itself.
QString find_ffmpeg_tool(const QString &name);

// As find_ffmpeg_tool, but a found path is kept for the life of the process.
QString get_ffmpeg();
QString get_ffprobe();

// The H.264 encoder of the located ffmpeg, chosen once from its encoder listing and
// then kept. Runs the listing again on every call while none has been found.
H264Encoder detect_h264_encoder();

// The choice made from one encoder listing; nothing when it offers no usable encoder.
std::optional<H264Encoder> choose_h264_encoder(const QString &listing);

// The encoder found so far, without running anything; not found() while none is.
H264Encoder cached_h264_encoder();
// Keeps a choice made from a listing read elsewhere, as detect_h264_encoder would.
void remember_h264_encoder(const H264Encoder &encoder);
