#include "preview_rows.h"

#include "batch_texts.h"
#include "format.h"
#include "path_rules.h"
#include "ui_texts.h"

QStringList preview_rows(const RunSpec &spec, const QString &encoder)
{
    const BatchItem &first = spec.items.first();
    const bool streamCopy = spec.choice.key == PresetKey::Custom && spec.choice.custom && spec.choice.custom->keep_codec;
    const QString size = first.width.value_or(0) != 0
                             ? SessionText::FrameSize.arg(*first.width).arg(first.height.value_or(0))
                             : UiText::Unknown;
    return {
        UiText::PreviewFolder.arg(spec.root),
        UiText::PreviewFormat.arg(container_key(spec.choice)),
        UiText::PreviewCodec.arg(streamCopy ? UiText::PreviewStreamCopy : UiText::PreviewH264.arg(encoder)),
        QString(),
        UiText::PreviewFile.arg(first.name),
        UiText::PreviewSize.arg(size, format_duration(first.duration)),
        UiText::PreviewOutput.arg(file_name_part(spec.outPaths.first(), native_path_flavor())),
        UiText::PreviewCount.arg(spec.items.size()),
    };
}
