#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// What a failed item leaves for the user to read: a plain sentence for a common cause
// (empty for any other), the line of ffmpeg's that says most (empty where ffmpeg did
// not fail), the source, the command that ran (the program and its arguments; empty
// when none was built), how it ended, and the last lines of its standard error.
struct FailureDetails
{
    QString explanation;
    QString tellingLine;
    QString source;
    QStringList command;
    QString exitStatus;
    QStringList errorLines;
};
Q_DECLARE_METATYPE(FailureDetails)
