#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// What a failed item leaves for the user to read beside its cause: the line of ffmpeg's
// that says most (empty where ffmpeg did not fail), the source, the command that ran
// (the program and its arguments; empty when none was built), how it ended, and the
// last lines of its standard error. Sentences are made from the cause where they are
// shown.
struct FailureDetails
{
    QString tellingLine;
    QString source;
    QStringList command;
    QString exitStatus;
    QStringList errorLines;
};
Q_DECLARE_METATYPE(FailureDetails)
