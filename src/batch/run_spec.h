#pragma once

#include "batch_item.h"
#include "file_list_model.h"
#include "presets.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the window's controls say when the user asks for a run.
struct RunRequest
{
    PresetChoice choice;
    QString outputField; // the output folder as typed; empty for the default
    bool mirror = true; // mirror the source folders below the root
};

// One run, made once at its start and never changed: the files, where each goes and how.
struct RunSpec
{
    QList<BatchItem> items;
    QList<FileListModel::ItemId> ids; // the rows the items came from
    QString root;
    QStringList outPaths; // one per item
    PresetChoice choice;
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
