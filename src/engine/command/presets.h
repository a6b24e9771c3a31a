#pragma once

#include "media/containers.h"

#include <QString>

#include <optional>

enum class PresetKey { Short, Hd, Custom };

// The choices of the custom preset; missing values take these defaults.
struct CustomOptions
{
    Container container = Container::Mp4;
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
    Container container;
    int width;
    int fps;
};

// The fixed presets, by key.
const Preset &preset(PresetKey key);

// The key's text form: "short", "hd" or "custom".
QString preset_key_name(PresetKey key);

// A preset choice resolved once into what every output of a run gets.
struct OutputSettings
{
    ContainerTraits container; // the output files' container
    int width = 0; // size limit, 0 keeps the source size
    bool longEdge = false; // the limit holds the long edge (the custom choices), else the width
    int fps = 0; // 0 keeps the source rate
    bool streamCopy = false;
};

OutputSettings output_settings(const PresetChoice &choice);
