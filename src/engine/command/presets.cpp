/*
 * Resolves a preset choice into output settings, from a fixed table or from the custom options.
 */
#include "command/presets.h"

#include "engine_texts.h"

using namespace Qt::StringLiterals;

namespace {

// Rows keep PresetKey's order, since preset() indexes by the key's value; output_settings() never
// reads the Custom row.
const Preset Presets[] = {
    {EngineText::PresetShort, Container::Mp4, 1920, 30},
    {EngineText::PresetHd, Container::Mp4, 1280, 25},
    {EngineText::PresetCustom, Container::Mp4, 0, 0},
};

} // namespace

const Preset &preset(PresetKey key)
{
    return Presets[int(key)];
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
        // A custom choice without options gets the defaults: MP4, the source's size and rate,
        // encoded.
        const CustomOptions custom = choice.custom.value_or(CustomOptions());
        settings.container = container_traits(custom.container);
        settings.width = custom.width;
        settings.longEdge = true;
        settings.fps = custom.fps;
        settings.streamCopy = custom.keep_codec;
    } else {
        // longEdge stays false here, so the limit holds the width alone: under Hd's 1280, a
        // 1080x1920 portrait picture keeps its size.
        const Preset &row = preset(choice.key);
        settings.container = container_traits(row.container);
        settings.width = row.width;
        settings.fps = row.fps;
    }
    return settings;
}
