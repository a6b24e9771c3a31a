/*
 * Turns the user's preset choice into the settings of an output. Fixed presets come from a table
 * indexed by the enum's value, the custom one from the caller's options or their defaults. The
 * muxer is derived last, from whichever container was chosen.
 */
#include "presets.h"

#include "engine_texts.h"

using namespace Qt::StringLiterals;

const QString ENGINE_MISSING_MESSAGE = EngineText::EngineMissing;

namespace {

// The rows must stand in the order of PresetKey, since preset() indexes them by its value.
const Preset PRESETS[] = {
    {EngineText::PresetShort, u"mp4"_s, 1920, 30},
    {EngineText::PresetHd, u"mp4"_s, 1280, 25},
    {EngineText::PresetCustom, u"mp4"_s, 0, 0},
};

QString muxer_for(const QString &fmt)
{
    if (fmt == "mkv"_L1)
        return u"matroska"_s;
    if (fmt == "avi"_L1 || fmt == "mov"_L1)
        return fmt;
    // Any key not tested above ends here, so an unknown container is written as MP4.
    return u"mp4"_s;
}

} // namespace

const Preset &preset(PresetKey key)
{
    return PRESETS[int(key)];
}

QString preset_key_name(PresetKey key)
{
    switch (key) {
    case PresetKey::Short:
        return u"short"_s;
    case PresetKey::Hd:
        return u"hd"_s;
    case PresetKey::Custom:
        break;
    }
    return u"custom"_s;
}

OutputSettings output_settings(const PresetChoice &choice)
{
    OutputSettings settings;
    if (choice.key == PresetKey::Custom) {
        const CustomOptions custom = choice.custom.value_or(CustomOptions());
        settings.container = custom.fmt;
        settings.width = custom.width;
        settings.longEdge = true;
        settings.fps = custom.fps;
        settings.streamCopy = custom.keep_codec;
    } else {
        const Preset &row = preset(choice.key);
        settings.container = row.fmt;
        settings.width = row.width;
        settings.fps = row.fps;
    }
    settings.muxer = muxer_for(settings.container);
    return settings;
}
