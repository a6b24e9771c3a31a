/*
 * Tables pairing each label of the custom preset with its stored value. They are inline, so all
 * files including this header share one copy of each list.
 */
#pragma once

#include <QList>
#include <QString>

#include "media/containers.h"

// The choices of the custom preset's four boxes: label shown, value stored.
template<typename Value>
struct Option
{
    QString label;
    Value value;
};

inline const QList<Option<Container>> CustomFormats = {
    {QStringLiteral("MP4（通用）"), Container::Mp4},
    {QStringLiteral("MKV"), Container::Mkv},
    {QStringLiteral("MOV"), Container::Mov},
    {QStringLiteral("AVI"), Container::Avi},
};

// 0 stands for keeping the source's size; build_vf() gives no scale filter for a width of 0.
inline const QList<Option<int>> CustomResolutions = {
    {QStringLiteral("保持原样"), 0},
    {QStringLiteral("1080P（长边≤1920）"), 1920},
    {QStringLiteral("720P（长边≤1280）"), 1280},
    {QStringLiteral("480P（长边≤854）"), 854},
};

inline const QList<Option<int>> CustomFrameRates = {
    {QStringLiteral("保持原样"), 0},
    {QStringLiteral("24"), 24},
    {QStringLiteral("25"), 25},
    {QStringLiteral("30"), 30},
    {QStringLiteral("60"), 60},
};

// 1 keeps the source's encoding and changes only the container, while 0 re-encodes.
inline const QList<Option<int>> CustomCodecs = {
    {QStringLiteral("H.264 + AAC（推荐）"), 0},
    {QStringLiteral("保持原编码（仅改封装）"), 1},
};
