#pragma once

// The engine's types as test data, and how a failing comparison prints them.

#include "media/probe.h"
#include "command/stream_choice.h"

#include <QTest>

Q_DECLARE_METATYPE(FormatFacts)
Q_DECLARE_METATYPE(LeftOut)

inline char *toString(const LeftOut &left)
{
    return QTest::toString(
        QStringLiteral("LeftOut{audio %1, subtitles %2, cover %3, copies %4, videos %5, attachments %6, data %7}")
            .arg(left.audio)
            .arg(left.subtitles)
            .arg(left.cover ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(left.copies)
            .arg(left.videos)
            .arg(left.attachments)
            .arg(left.data));
}
