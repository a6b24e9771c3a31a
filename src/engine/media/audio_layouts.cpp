#include "media/audio_layouts.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString aac_channel_layout(const QString &layout)
{
    // ffmpeg 5.1's AAC encoder writes the others with a program config element, which
    // decoders report as no layout at all. Mono to 5.1 and 7.1 it numbers.
    static const QHash<QString, QString> Numbered{
        {u"5.0(side)"_s, u"5.0"_s},     {u"5.1(side)"_s, u"5.1"_s},      {u"6.0"_s, u"5.1"_s},
        {u"6.0(front)"_s, u"5.1"_s},    {u"hexagonal"_s, u"5.1"_s},      {u"6.1"_s, u"7.1"_s},
        {u"6.1(back)"_s, u"7.1"_s},     {u"6.1(front)"_s, u"7.1"_s},     {u"7.0"_s, u"7.1"_s},
        {u"7.0(front)"_s, u"7.1"_s},    {u"7.1(wide)"_s, u"7.1"_s},      {u"7.1(wide-side)"_s, u"7.1"_s},
        {u"octagonal"_s, u"7.1"_s},
    };
    return Numbered.value(layout);
}
