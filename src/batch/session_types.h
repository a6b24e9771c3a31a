#pragma once

#include "command/presets.h"

#include <QString>

// What the window's controls say when the user asks for a run.
struct RunRequest
{
    PresetChoice choice;
    QString outputField; // the output folder as typed; empty for the default
    bool mirror = true; // mirror the source folders below the root
};

// How a run ended, and where it wrote.
struct RunOutcome
{
    bool cancelled = false;
    QString summary;
    QString root;
};

// A message box the session asks its window to show.
struct Notice
{
    enum class Kind { Information, Warning };
    Kind kind = Kind::Information;
    QString title;
    QString text;
};
