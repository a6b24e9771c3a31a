#pragma once

#include <QString>
#include <QStringList>

#include "tools.h"

#include <optional>

enum class PresetKey { Short, Hd, Custom };

// The choices of the custom preset; missing values take these defaults.
struct CustomOptions
{
    QString fmt = QStringLiteral("mp4"); // container key: mp4, mkv, mov or avi
    int width = 0; // width limit in pixels, 0 keeps the source size
    int fps = 0; // frames per second, 0 keeps the source rate
    bool keep_codec = false; // copy the streams, change only the container
};

// What the window's preset controls say: custom options only for PresetKey::Custom.
struct PresetChoice
{
    PresetKey key = PresetKey::Short;
    std::optional<CustomOptions> custom;
};

struct Preset
{
    QString name; // display name
    QString fmt;
    int width;
    int fps;
};

// The fixed presets, by key.
const Preset &preset(PresetKey key);

// The key's text form: "short", "hd" or "custom".
QString preset_key_name(PresetKey key);

// The output files' extension: "mp4" for the fixed presets, the custom container otherwise.
QString container_key(const PresetChoice &choice);

// The message of the error raised when no usable engine is found.
extern const QString ENGINE_MISSING_MESSAGE;

// The scaling filter for a width limit; empty for no limit.
QString build_vf(int width);

// The ffmpeg argument list for one file, without the program and progress options.
// Fails, with ENGINE_MISSING_MESSAGE in *error, when no H.264 encoder is available.
std::optional<QStringList> build_ffmpeg_args(const QString &src, const QString &dst, const PresetChoice &choice,
                                             QString *error = nullptr);

// The same list for a given encoder answer; pure.
std::optional<QStringList> build_ffmpeg_args_with(const H264Encoder &encoder, const QString &src, const QString &dst,
                                                  const PresetChoice &choice, QString *error = nullptr);
