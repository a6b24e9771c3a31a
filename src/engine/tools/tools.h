#pragma once

#include <QMetaType>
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

// What the located ffmpeg can do for a run, as its listings said.
struct EngineCapabilities
{
    H264Encoder encoder;
    bool toneMapping = false; // offers the zscale and tonemap filters
};
Q_DECLARE_METATYPE(EngineCapabilities)

// Where the FFmpeg tools are; an empty path for a tool that is missing.
struct ToolPaths
{
    QString ffmpeg;
    QString ffprobe;
};

// The folder holding the running program's executable.
QString get_app_dir();

// Looks for a tool ("ffmpeg" or "ffprobe") beside the program; empty when missing.
// Candidates, in order: ffmpeg/bin/, ffmpeg/, the program folder itself. Never the
// system's program path, never the working folder.
QString find_ffmpeg_tool(const QString &name);

// `known` with each missing tool looked for again; a tool found once is kept as it is,
// without looking at the disk.
ToolPaths locate_tools(const ToolPaths &known = {});

// The choice made from one encoder listing; nothing when it offers no usable encoder.
std::optional<H264Encoder> choose_h264_encoder(const QString &listing);

// The shortest edge, in pixels, of a picture the encoder takes. OpenH264 refuses any
// under 16 either way (Media Foundation's encoder is held to the same, unmeasured);
// libx264, behind the plain "h264", takes any picture the even crop or pad leaves.
int smallest_picture_edge(const H264Encoder &encoder);

// Whether a filter listing ("ffmpeg -filters") offers both zscale and tonemap.
bool offers_tone_mapping(const QString &listing);
