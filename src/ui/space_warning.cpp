#include "space_warning.h"

#include "format.h"
#include "ui_texts.h"

#include <QDir>
#include <QStringList>

QString space_warning_text(const QList<SpaceShortfall> &shortfalls)
{
    QStringList lines;
    for (const SpaceShortfall &volume : shortfalls) {
        // The table's size format shows nothing as "-"; a full disk has 0 bytes left.
        const QString available = volume.available > 0 ? format_size(volume.available) : QStringLiteral("0 B");
        lines << UiText::SpaceVolume.arg(format_size(volume.needed), QDir::toNativeSeparators(volume.folder),
                                         available);
    }
    lines << QString() << UiText::SpaceAdvice;
    return lines.join(u'\n');
}
