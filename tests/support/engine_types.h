/*
 * Lets test tables hold the engine's types and name a container by its extension, and turns values
 * into text for failed comparisons. The strings returned by toString are on the heap and belong to
 * the caller, which in a comparison is QTest.
 */
#pragma once

// The engine's types as test data, and how a failing comparison prints them.

#include "media/containers.h"
#include "media/probe.h"
#include "command/stream_choice.h"

#include <QTest>

// A container by its extension, as the tests' tables name it.
inline Container container_named(const QString &extension)
{
    // The match is exact, case included, against the extension in container_traits; a new
    // container must join this list to be found.
    for (const Container container : {Container::Mp4, Container::Mov, Container::Mkv, Container::Avi}) {
        if (container_traits(container).extension == extension)
            return container;
    }
    // qFatal ends the program, so a mistyped extension in a table stops the run and no return is
    // needed here.
    qFatal("no container has the extension %s", qPrintable(extension));
}

Q_DECLARE_METATYPE(FormatFacts)
Q_DECLARE_METATYPE(LeftOut)
Q_DECLARE_METATYPE(std::optional<CopyObstacle>)

inline char *toString(const LeftOut &left)
{
    return QTest::toString(
        QStringLiteral("LeftOut{audio %1, subtitles %2, cover %3, videos %4, attachments %5, telemetry %6, data %7}")
            .arg(left.audio)
            .arg(left.subtitles)
            .arg(left.cover ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(left.videos)
            .arg(left.attachments)
            .arg(left.telemetry)
            .arg(left.data));
}

inline char *toString(const std::optional<CopyObstacle> &obstacle)
{
    // An empty optional is a valid result and must be handled before it is dereferenced below.
    if (!obstacle)
        return QTest::toString(QStringLiteral("no obstacle"));
    switch (*obstacle) {
    case CopyObstacle::PictureNotHeld:
        return QTest::toString(QStringLiteral("picture not held"));
    case CopyObstacle::TurnLost:
        return QTest::toString(QStringLiteral("turn lost"));
    // Leaves the switch for the final return, which gives the function a value on every path.
    case CopyObstacle::TrimLost:
        break;
    }
    return QTest::toString(QStringLiteral("trim lost"));
}
